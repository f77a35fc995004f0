#include "workspace/MakeLrcWd.h"
#include "ui_MakeLrcWd.h"

#include "core/Config.h"
#include "core/GAnalytics.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"
#include "lyrics/LabelIconUtils.h"
#include "lyrics/LyricFileSaving.h"
#include "lyrics/LyricTextFormats.h"
#include "lyrics/RecordLyrics.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/BubbleTipsWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>

// The bubble of a tool button lives in the button's "tooltip" property.
Q_DECLARE_METATYPE(QPointer<BubbleTipsWidget>)

namespace {

const int kLineSpacing = 130;
const char *const kTipProperty = "tooltip";

// Where the editor downloads lyrics: beside the record's lyric file, under
// its name, or, for a file without one, beside the audio file, named as the
// tag writer names it; either way with the extension of the lyric format
// setting, so that the name tells what the file holds (saveLrcFile never
// writes plain text into a subtitle file, nor SubRip cues into another).
QString downloadPath(const ID3Info &record)
{
    const QString format = Config::Instance()->getSettingDownloadFormat();
    if (record.lyricsPath.isEmpty())
        return ID3Task::lyricFilePath(record.path, format);
    return ID3Task::lyricFileBase(record.lyricsPath) + QLatin1Char('.') + lyricExtension(format);
}

} // namespace

void setTextEditLineSpacing(QTextEdit *textEdit, int percent)
{
    QTextCursor cursor = textEdit->textCursor();
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    cursor.clearSelection();
    cursor.movePosition(QTextCursor::Start);
    textEdit->setTextCursor(cursor);
    textEdit->verticalScrollBar()->setValue(textEdit->verticalScrollBar()->minimum());
}

MakeLrcWd::MakeLrcWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MakeLrcWd)
{
    qRegisterMetaType<QPointer<BubbleTipsWidget>>();
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    initUI();
    initConnect();
}

MakeLrcWd::~MakeLrcWd()
{
    delete ui;
}

void MakeLrcWd::initUI()
{
    ui->matchLyBtn->hide();
    // The title block's two rows of fields need more than its 51 pixels; a
    // pane held at its minimum height would cut the artist field's lower
    // edge.
    ui->widget_AllTitle->setMinimumHeight(
        qMax(ui->widget_AllTitle->minimumHeight(), ui->widget_AllTitle->layout()->minimumSize().height()));
    // Disabled tool buttons show a faint grey copy of their picture.
    const QList<QPushButton *> buttons = ui->widget_allBtn->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        const QPixmap pixmap = button->icon().pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off);
        button->setIcon(createIconWithDisabled(pixmap));
    }
    updateUI();
}

void MakeLrcWd::initConnect()
{
    connect(ui->editBtn, &QPushButton::clicked, this, &MakeLrcWd::onEdit);
    connect(ui->searchBtn, &QPushButton::clicked, this, &MakeLrcWd::onSearch);
    connect(ui->copyBtn, &QPushButton::clicked, this, &MakeLrcWd::onCopy);
    connect(ui->downloadBtn, &QPushButton::clicked, this, &MakeLrcWd::onDownload);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &MakeLrcWd::onCancel);
    connect(ui->saveBtn, &QPushButton::clicked, this, &MakeLrcWd::onSave);
    connect(ui->checkBox, &QCheckBox::clicked, this, &MakeLrcWd::onShowTimeStamp);
    connect(ui->matchLyBtn, &QPushButton::clicked, this, &MakeLrcWd::onMatchLyrics);
    connect(ui->lineEditTitle, &QLineEdit::textEdited, this, &MakeLrcWd::onFieldEdited);
    connect(ui->lineEditArtist, &QLineEdit::textEdited, this, &MakeLrcWd::onFieldEdited);
}

void MakeLrcWd::setMyEnabled(bool enabled)
{
    setEnabled(enabled);
    ui->widget_Bottom->setVisible(enabled);
    ui->lineEditTitle->clear();
    ui->lineEditArtist->clear();
    if (!enabled)
        ui->matchLyBtn->hide();
    updateUI();
}

void MakeLrcWd::setID3Info(ID3Info *id3)
{
    m_id3 = id3;
}

void MakeLrcWd::showText(const QString &text)
{
    ui->textEdit->setPlainText(text);
    setTextEditLineSpacing(ui->textEdit, kLineSpacing);
}

void MakeLrcWd::showLrcText()
{
    if (!m_id3)
        return;
    const QString text = recordLyrics(*m_id3, LyricsForm::Lines);

    if (text.isEmpty())
        ui->textEdit->clear();
    else
        ui->textEdit->setPlainText(text);
    setTextEditLineSpacing(ui->textEdit, kLineSpacing);
    ui->textEdit->setReadOnly(true);
    ui->widget_Bottom->hide();

    ui->checkBox->setChecked(false);
    // SubRip lyrics are shown as lines too; the switch shows their cue
    // numbers and times, as it shows the stamps of LRC lyrics.
    ui->checkBox->setEnabled(!m_id3->syncedLyrics.isEmpty() || !m_id3->srtLyrics.isEmpty());
    ui->checkWd->setVisible(true);

    ui->copyBtn->setEnabled(!text.isEmpty());
    ui->downloadBtn->setEnabled(!text.isEmpty());

    updateUI();
    ui->lineEditArtist->setText(m_id3->artist);
    ui->lineEditArtist->setCursorPosition(0);
    ui->lineEditTitle->setText(m_id3->title);
    ui->lineEditTitle->setCursorPosition(0);
    ui->matchLyBtn->hide();
}

bool MakeLrcWd::getIsChange()
{
    if (!m_id3 || ui->textEdit->isReadOnly())
        return false;
    return ui->textEdit->toPlainText() != recordLyrics(*m_id3, LyricsForm::Editable);
}

bool MakeLrcWd::getIsEdit()
{
    if (!m_id3)
        return false;
    return ui->lineEditArtist->text() != m_id3->artist || ui->lineEditTitle->text() != m_id3->title;
}

QString MakeLrcWd::getLyrics()
{
    return ui->textEdit->toPlainText();
}

void MakeLrcWd::startSaveLrc()
{
    ui->saveBtn->click();
}

void MakeLrcWd::reStartSaveLrc()
{
    if (!m_id3)
        return;
    // The edit replaces the lyrics the record held, in whatever form: the
    // writer then writes it in the lyric format that is set.
    storeEditedLyrics(*m_id3, ui->textEdit->toPlainText());
    m_id3->searchKind = SearchKindEditorSave;
    ID3DataManage::instance()->writeID3Info(m_id3);
}

void MakeLrcWd::clearLyrics()
{
    ui->textEdit->clear();
}

void MakeLrcWd::setEditText(QString text)
{
    ui->textEdit->setPlainText(text);
}

void MakeLrcWd::updateUI()
{
    const std::pair<QPushButton *, QString> tips[] = {{ui->editBtn, tr("Edit")},
                                                      {ui->searchBtn, tr("Search")},
                                                      {ui->copyBtn, tr("Copy")},
                                                      {ui->downloadBtn, tr("Download")}};
    for (const auto &[button, text] : tips) {
        auto tip = button->property(kTipProperty).value<QPointer<BubbleTipsWidget>>();
        if (!tip) {
            tip = new BubbleTipsWidget(this, false);
            tip->setDirect(BubbleTipsWidget::DIRECT_BOTTOM, 0.5);
            tip->setObjectTip(button);
            button->setProperty(kTipProperty, QVariant::fromValue(tip));
        }
        tip->setContent(text, QColor(Qt::white));
        tip->allowShow = isEnabled() && button->isEnabled();
    }
}

void MakeLrcWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        updateUI();
        QCoreApplication::processEvents();
        return;
    }
    QWidget::changeEvent(event);
}

void MakeLrcWd::onEdit()
{
    if (!m_id3)
        return;
    ui->textEdit->setPlainText(recordLyrics(*m_id3, LyricsForm::Editable));
    setTextEditLineSpacing(ui->textEdit, kLineSpacing);
    ui->textEdit->setReadOnly(false);
    ui->widget_Bottom->show();
    ui->checkWd->hide();
    GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_manual_edit"));
}

void MakeLrcWd::onShowTimeStamp()
{
    if (!m_id3)
        return;
    // With the switch on, the lyrics with their times (LRC stamps, or SubRip
    // cue numbers and times); off, their lines.
    showText(recordLyrics(*m_id3, ui->checkBox->isChecked() ? LyricsForm::Editable : LyricsForm::Lines));
}

void MakeLrcWd::onCancel()
{
    if (!m_id3)
        return;
    ui->textEdit->setReadOnly(true);
    ui->widget_Bottom->hide();
    ui->checkWd->show();
    onShowTimeStamp();
}

void MakeLrcWd::onSave()
{
    if (!m_id3)
        return;
    reStartSaveLrc();
    const bool hasLyrics =
        !m_id3->plainLyrics.isEmpty() || !m_id3->syncedLyrics.isEmpty() || !m_id3->srtLyrics.isEmpty();
    ui->copyBtn->setEnabled(hasLyrics);
    ui->downloadBtn->setEnabled(hasLyrics);
    onCancel();
}

void MakeLrcWd::onSearch()
{
    if (!m_id3)
        return;
    // A title taken from the file name often carries the artist already.
    QString keyword = m_id3->title;
    if (m_id3->titleFromTag && !m_id3->artist.isEmpty())
        keyword = m_id3->title + QLatin1Char('-') + m_id3->artist;
    emit sSearchSongArt(keyword, m_id3->id);
}

void MakeLrcWd::onCopy()
{
    if (!m_id3)
        return;
    QApplication::clipboard()->setText(ui->textEdit->toPlainText());
    AutoCloseMessageBox::show(QObject::tr("Copied successfully."), QRect(mapToGlobal(QPoint(0, 0)), size()), this,
                              0, 0, false, true);
    GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_copy"));
}

void MakeLrcWd::onDownload()
{
    if (!m_id3)
        return;
    saveLrcFile(downloadPath(*m_id3), ui->textEdit->toPlainText(), this, true, false);
    GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_download"));
}

void MakeLrcWd::onFieldEdited()
{
    ui->matchLyBtn->setVisible(getIsEdit());
}

void MakeLrcWd::onMatchLyrics()
{
    if (!m_id3)
        return;
    const QString artist = ui->lineEditArtist->text();
    const QString title = ui->lineEditTitle->text();
    if (artist == m_id3->artist && title == m_id3->title)
        return;
    m_id3->plainLyrics.clear();
    m_id3->syncedLyrics.clear();
    m_id3->srtLyrics.clear();
    showText(QStringLiteral("Matching..."));
    emit sMatchID3(artist, title);
}
