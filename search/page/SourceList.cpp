/*
 * Builds five clickable rows, each a button with a check picture and a name, and turns a click
 * into sUseSource() and, for four of them, an analytics event. Each click slot goes through
 * choose(), which does not touch the mark: that moves when setIndex() is called. m_rows holds the
 * rows in index order, which differs from the order on screen. enterEvent() and leaveEvent()
 * maintain m_hovered, which lets the list stay open when the pointer passes from the search title
 * into it.
 */
#include "search/page/SourceList.h"

#include "core/GAnalytics.h"
#include "core/InitSkin.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SourceList::SourceList(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("SourceList"));
    resize(144, 194);
    setMinimumHeight(81);
    // The selector with the object name confines the white rounded background to the list: QLabel
    // is a QFrame too, so a bare QFrame rule would also reach the row labels.
    setStyleSheet(QStringLiteral("QFrame#SourceList\n{\nbackground:#fff;\nborder-radius: 6px;\n}\nQLabel\n{\n  "
                                 "font-size: 14px;\n  font-family: \"Open Sans Semibold\";\n  \n  color: #9C9C9C;\n}"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(8);
    layout->setContentsMargins(0, 0, 0, 0);

    const Row youtube = addRow("youtubeBtn", "youtubeBtnCheckbox", "youtubeBtnText", 90);
    const Row music = addRow("youtubeMusicBtn", "ytbMusicBtnCheckbox", "ytbMusicBtnText", 120);
    const Row jamendo = addRow("jamendoBtn", "jamendoBtnCheckbox", "jamendoBtnText", 90);
    const Row fourShared = addRow("fourSharedBtn", "fourSharedBtnCheckbox", "fourSharedBtnText", 90);
    const Row soundCloud = addRow("soundCloudBtn", "soundCloudBtnCheckbox", "soundCloudBtnText", 90);
    for (const Row &row : {youtube, music, jamendo, fourShared, soundCloud})
        layout->addWidget(row.button);
    youtube.text->setText(tr("YouTube"));
    music.text->setText(tr("YouTubeMusic"));
    jamendo.text->setText(tr("Jamendo"));
    fourShared.text->setText(tr("4Shared"));
    soundCloud.text->setText(tr("SoundCloud"));
    // Unlike on screen, YouTube Music comes last here, as index 4. A row inserted before the end
    // would shift the numbers that callers of setIndex() use.
    m_rows = {youtube, jamendo, fourShared, soundCloud, music};

    // A hidden row leaves no gap in the layout but stays in m_rows, so SoundCloud keeps index 3
    // for this brand too.
    if (brandKey() == QLatin1String("ralvest")) {
        jamendo.button->hide();
        fourShared.button->hide();
    }
    setIndex(0);
    connect(youtube.button, &QPushButton::clicked, this, &SourceList::onYoutubeBtnClicked);
    connect(music.button, &QPushButton::clicked, this, &SourceList::onYoutubeMusicBtnClicked);
    connect(jamendo.button, &QPushButton::clicked, this, &SourceList::onJamendoBtnClicked);
    connect(fourShared.button, &QPushButton::clicked, this, &SourceList::onFourSharedBtnClicked);
    connect(soundCloud.button, &QPushButton::clicked, this, &SourceList::onSoundCloudBtnClicked);
    connect(this, &SourceList::sSearchTitleLeave, this, &SourceList::onSearchTitleLeave);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setColor(QColor(0, 0, 0, 60));
    shadow->setOffset(2, 4);
    setGraphicsEffect(shadow);
}

SourceList::Row SourceList::addRow(const char *button, const char *check, const char *text, int textWidth)
{
    Row row;
    row.button = new QPushButton(this);
    row.button->setObjectName(QString::fromLatin1(button));
    row.button->setMinimumSize(144, 35);
    row.button->setCursor(Qt::PointingHandCursor);
    // A button that took the focus on a click would take it from the list, whose focusOutEvent()
    // hides it.
    row.button->setFocusPolicy(Qt::NoFocus);
    row.button->setStyleSheet(QStringLiteral("border: 0;"));
    row.check = new QLabel(row.button);
    row.check->setObjectName(QString::fromLatin1(check));
    row.check->setGeometry(17, 9, 16, 16);
    row.check->setScaledContents(true);
    row.text = new QLabel(row.button);
    row.text->setObjectName(QString::fromLatin1(text));
    row.text->setGeometry(44, 0, textWidth, 35);
    return row;
}

// Resets all rows before marking one, so no earlier mark remains. The index is stored even when
// out of range: setIndex(-1) clears the marks and index() then returns -1.
void SourceList::setIndex(int index)
{
    m_index = index;
    for (const Row &row : qAsConst(m_rows)) {
        row.check->setPixmap(QPixmap(QStringLiteral(":/image/checkable@2x.png")));
        row.text->setStyleSheet(QStringLiteral("color: #9C9C9C;"));
    }
    if (index >= 0 && index < m_rows.size()) {
        m_rows.at(index).check->setPixmap(QPixmap(QStringLiteral(":/image/checked@2x.png")));
        m_rows.at(index).text->setStyleSheet(
            QStringLiteral("color: %1;").arg(QLatin1String("rgba(28, 141, 252, 1)")));
    }
}

// Directly connected receivers of sUseSource() run before the analytics event goes out. An empty
// analyticsValue, as YouTube Music passes, sends no event.
void SourceList::choose(const QString &source, const QString &analyticsValue)
{
    emit sUseSource(source);
    if (!analyticsValue.isEmpty()) {
        GAnalytics::instance()->sendEvent(QStringLiteral("User"), QStringLiteral("search_source"),
                                          QStringLiteral("search_type"), analyticsValue);
    }
}

void SourceList::onYoutubeBtnClicked()
{
    choose(QStringLiteral("youtube"), QStringLiteral("youtube"));
}

void SourceList::onYoutubeMusicBtnClicked()
{
    choose(QStringLiteral("youtubeMusic"), QString());
}

void SourceList::onJamendoBtnClicked()
{
    choose(QStringLiteral("jamendo"), QStringLiteral("jamendo"));
}

void SourceList::onFourSharedBtnClicked()
{
    choose(QStringLiteral("fourshared"), QStringLiteral("4shared"));
}

void SourceList::onSoundCloudBtnClicked()
{
    choose(QStringLiteral("soundcloud"), QStringLiteral("soundcloud"));
}

void SourceList::onSearchTitleLeave()
{
    // If the list got its enter event first, it stays open and leaveEvent() hides it later.
    if (!m_hovered)
        hide();
}

// Losing the focus hides the list even while the pointer is inside; m_hovered guards against the
// title's leave signal alone.
void SourceList::focusOutEvent(QFocusEvent *event)
{
    hide();
    QFrame::focusOutEvent(event);
}

void SourceList::enterEvent(QEvent *event)
{
    m_hovered = true;
    show();
    QFrame::enterEvent(event);
}

void SourceList::leaveEvent(QEvent *event)
{
    m_hovered = false;
    hide();
    QFrame::leaveEvent(event);
}
