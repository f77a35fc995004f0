/*
 * Builds one list row for an ordinary result on top of BatchRowForm, with the duration laid over
 * the bottom of the thumbnail. Values are stored in full and the labels derived from them, so a
 * resize or a language change can redraw the row without asking the page again. The thumbnail is
 * requested from the Search singleton and comes back by signal, matched by id. The page listens to
 * the row's check signal and reads the stored values when a download starts.
 */
#include "search/page/BatchListItemWd.h"

#include "core/Formatting.h"
#include "engine/Search.h"
#include "widgets/OutsideText.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

BatchListItemWd::BatchListItemWd(QWidget *parent)
    : QWidget(parent)
{
    m_form.setupUi(this, QStringLiteral("BatchListItemWd"));

    // The duration sits at the bottom of the overlay.
    auto *overlay = new QVBoxLayout(m_form.widget_7);
    overlay->setSpacing(0);
    overlay->setContentsMargins(0, 0, 0, 0);
    // Added before the label, the expanding spacer takes the spare height and pushes the duration
    // down.
    overlay->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    batchItemDuration = new QLabel(m_form.widget_7);
    batchItemDuration->setObjectName(QStringLiteral("batchItemDuration"));
    OutsideText::keepPlain(batchItemDuration);
    batchItemDuration->setStyleSheet(
        QStringLiteral("QLabel#batchItemDuration { font-size: 14px; font-family: \"Open Sans\"; color: white;"
                       " background: rgba(0, 0, 0, 0.5); border-bottom-right-radius: 4px; padding: 0 2px; }"));
    batchItemDuration->setText(QStringLiteral("00:00"));
    overlay->addWidget(batchItemDuration);

    retranslateUi();
    connect(m_form.batchItemCheckbox, &QPushButton::toggled, this, &BatchListItemWd::onBatchItemCheckboxToggled);
}

// Writes placeholders over the duration and the view line but leaves the title alone. After
// construction, a caller has to follow it with showStoredTexts(), or a filled row would show
// "00:00".
void BatchListItemWd::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("BatchListItemWd", "BatchListItemWd"));
    batchItemDuration->setText(QStringLiteral("00:00"));
    m_form.batchItemViews->setText(QStringLiteral("104M views - 2 years ago"));
}

// Redraws all three labels whichever value changed. Title and view line are cut to the width that
// BatchRowForm works out from the row's width, starting from the full strings, so nothing is lost
// for good in a narrow window.
void BatchListItemWd::showStoredTexts()
{
    const int width = BatchRowForm::textWidth(this->width());
    // Polishing applies the style sheet, so that font() below gives the font the text is really
    // drawn with.
    m_form.batchItemTitle->ensurePolished();
    m_form.batchItemViews->ensurePolished();
    m_form.batchItemTitle->setText(format_elide_text(m_title.simplified(), m_form.batchItemTitle->font(), width));
    m_form.batchItemViews->setText(format_elide_text(m_viewLabel.simplified(), m_form.batchItemViews->font(), width));
    // Not shortened. While no duration has been set this is an empty string, so the first
    // setTitle() already clears the "00:00" placeholder.
    batchItemDuration->setText(m_duration);
}

void BatchListItemWd::setTitle(const QString &title)
{
    m_title = title;
    showStoredTexts();
}

void BatchListItemWd::setViewLabel(const QString &text)
{
    m_viewLabel = text;
    showStoredTexts();
}

void BatchListItemWd::setDuration(const QString &duration)
{
    m_duration = duration;
    // The duration does not depend on the width, so the other labels need no redraw.
    batchItemDuration->setText(duration);
}

void BatchListItemWd::setUrl(const QString &url)
{
    m_url = url;
}

// Stored without any visible effect. The batch page takes the kind of such a row from the toolbar
// and not from this number.
void BatchListItemWd::setBit(int bit)
{
    m_bit = bit;
}

void BatchListItemWd::setFileSize(const QString &size)
{
    m_fileSize = size;
}

void BatchListItemWd::setThumbnail(const QString &url)
{
    m_thumbnail = url;
    Search *search = Search::Instance();
    // Connected before the request is made, and once only, however often the thumbnail is
    // replaced.
    connect(search, &Search::sUpdateImage, this, &BatchListItemWd::onUpdateImage, Qt::UniqueConnection);
    m_thumbnailCallbackId = search->downloadThumbnail(url);
}

bool BatchListItemWd::isCheckedBox() const
{
    return m_form.batchItemCheckbox->isChecked();
}

void BatchListItemWd::setCheckbox(bool checked)
{
    m_form.batchItemCheckbox->setChecked(checked);
}

void BatchListItemWd::onUpdateImage(int callbackId, QImage img)
{
    // Other rows' pictures come through the same signal and are dropped here, as are null images.
    if (callbackId != m_thumbnailCallbackId || img.isNull())
        return;
    // Kept at the size the row shows it (the label stretches its picture
    // to its own size), not at the size it came in.
    QLabel *snapshot = m_form.batchItemSnapshot;
    snapshot->setPixmap(QPixmap::fromImage(
        img.scaled(snapshot->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void BatchListItemWd::onBatchItemCheckboxToggled(bool bToggled)
{
    emit sBatchItemChecked(bToggled);
}

void BatchListItemWd::onLanguageChangedNotify()
{
    retranslateUi();
    // The form's texts are placeholders: the row's own come back at once.
    showStoredTexts();
}

void BatchListItemWd::resizeEvent(QResizeEvent *event)
{
    showStoredTexts();
    QWidget::resizeEvent(event);
}
