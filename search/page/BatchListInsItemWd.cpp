/*
 * Builds one list row for a post on top of BatchRowForm, adds a photo or video badge over the
 * thumbnail, and keeps the values the batch page reads back when it downloads. The text setters
 * store the full value and then redraw, so the labels can be rebuilt from the members after a
 * resize or a language change. Pictures arrive later through a signal of the Search singleton and
 * are matched by the id that the request returned. A change of the check box leaves the row as its
 * own signal.
 */
#include "search/page/BatchListInsItemWd.h"

#include "core/Formatting.h"
#include "engine/Search.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const char kPhotoBadge[] = ":/image/ins_picture_sm@2x.png";
const char kVideoBadge[] = ":/image/ins_video_sm@2x.png";

} // namespace

BatchListInsItemWd::BatchListInsItemWd(QWidget *parent)
    : QWidget(parent)
{
    // Has to come first: the overlay, the labels and the check box used below belong to the form.
    m_form.setupUi(this, QStringLiteral("BatchListInsItemWd"));

    // The type badge sits at the top of the overlay.
    auto *overlay = new QVBoxLayout(m_form.widget_7);
    overlay->setSpacing(0);
    overlay->setContentsMargins(0, 0, 0, 0);
    widget = new QWidget(m_form.widget_7);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setFixedSize(24, 24);
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setStyleSheet(QStringLiteral(
        "QWidget#widget { background: rgba(0, 0, 0, 0.5); border-radius: 0px;"
        " border-top-right-radius: 4px; border-bottom-left-radius: 4px; }"));
    auto *badge = new QHBoxLayout(widget);
    badge->setSpacing(0);
    // The 24 px square less 4 px on either side leaves 16 px, exactly the size of the picture
    // label.
    badge->setContentsMargins(4, 4, 4, 4);
    bitTypeLabel = new QLabel(widget);
    bitTypeLabel->setObjectName(QStringLiteral("bitTypeLabel"));
    bitTypeLabel->setFixedSize(16, 16);
    bitTypeLabel->setScaledContents(true);
    // Agrees with the initial m_bit of 0, which counts as a video, until setBit() is called.
    bitTypeLabel->setPixmap(QPixmap(QLatin1String(kVideoBadge)));
    badge->addWidget(bitTypeLabel);
    overlay->addWidget(widget);
    overlay->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    retranslateUi();
    connect(m_form.batchItemCheckbox, &QPushButton::toggled, this,
            &BatchListInsItemWd::onBatchItemCheckboxToggled);
}

void BatchListInsItemWd::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("BatchListInsItemWd", "BatchListInsItemWd"));
    m_form.batchItemTitle->setText(QStringLiteral("TextLabel"));
    m_form.batchItemViews->setText(QStringLiteral("104M views - 2 years ago"));
}

// Cuts the texts from the stored strings and not from the labels, so a row that grows wider gets
// back the words it lost when narrow. simplified() turns line breaks and runs of spaces into
// single spaces, which makes one line of a caption with several.
void BatchListInsItemWd::showStoredTexts()
{
    const int width = BatchRowForm::textWidth(this->width());
    // The style sheet's font must be in place before font() is read, or a row not yet shown would
    // be measured with the wrong one.
    m_form.batchItemTitle->ensurePolished();
    m_form.batchItemViews->ensurePolished();
    m_form.batchItemTitle->setText(format_elide_text(m_title.simplified(), m_form.batchItemTitle->font(), width));
    m_form.batchItemViews->setText(format_elide_text(m_viewLabel.simplified(), m_form.batchItemViews->font(), width));
}

void BatchListInsItemWd::setTitle(const QString &title)
{
    m_title = title;
    showStoredTexts();
}

void BatchListInsItemWd::setViewLabel(const QString &text)
{
    m_viewLabel = text;
    showStoredTexts();
}

void BatchListInsItemWd::setDuration(const QString &duration)
{
    m_duration = duration;
}

void BatchListInsItemWd::setUrl(const QString &url)
{
    m_url = url;
}

void BatchListInsItemWd::setBit(int bit)
{
    m_bit = bit;
    bitTypeLabel->setPixmap(QPixmap(QLatin1String(bit == kPhotoBit ? kPhotoBadge : kVideoBadge)));
}

void BatchListInsItemWd::setFileSize(const QString &size)
{
    m_fileSize = size;
}

void BatchListInsItemWd::setThumbnail(const QString &url)
{
    m_thumbnail = url;
    Search *search = Search::Instance();
    // Rows can be given a new thumbnail; the unique connection keeps a second call from having
    // each picture handled twice.
    connect(search, &Search::sUpdateImage, this, &BatchListInsItemWd::onUpdateImage, Qt::UniqueConnection);
    m_thumbnailCallbackId = search->downloadThumbnail(url);
}

void BatchListInsItemWd::setDownloadInfo(const QJsonArray &entries)
{
    for (const QJsonValue &entry : entries)
        m_downloadUrl = entry.toObject().value(QLatin1String("url")).toString();
}

bool BatchListInsItemWd::isCheckedBox() const
{
    return m_form.batchItemCheckbox->isChecked();
}

void BatchListInsItemWd::setCheckbox(bool checked)
{
    m_form.batchItemCheckbox->setChecked(checked);
}

void BatchListInsItemWd::onUpdateImage(int callbackId, QImage img)
{
    // The signal reaches every connected row, so the id picks out this row's picture. A null image
    // leaves the current picture in place.
    if (callbackId != m_thumbnailCallbackId || img.isNull())
        return;
    // Kept at the size the row shows it (the label stretches its picture
    // to its own size), not at the size it came in.
    QLabel *snapshot = m_form.batchItemSnapshot;
    snapshot->setPixmap(QPixmap::fromImage(
        img.scaled(snapshot->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void BatchListInsItemWd::onBatchItemCheckboxToggled(bool bToggled)
{
    emit sBatchItemChecked(bToggled);
}

void BatchListInsItemWd::onLanguageChangedNotify()
{
    retranslateUi();
    // The form's texts are placeholders: the row's own come back at once.
    showStoredTexts();
}

void BatchListInsItemWd::resizeEvent(QResizeEvent *event)
{
    // The widget already has its new size here, so the texts are cut for the new width.
    showStoredTexts();
    QWidget::resizeEvent(event);
}
