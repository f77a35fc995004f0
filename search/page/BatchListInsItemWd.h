#pragma once

#include "core/LanguageNotify.h"
#include "search/page/BatchRowForm.h"

#include <QImage>
#include <QJsonArray>
#include <QString>
#include <QWidget>

class QLabel;

// A row of the batch selection page for a post (photo or video): check box,
// thumbnail with the post's type badge, title and date line. Besides the
// post's link it keeps the media link of a parsed post, which a photo
// downloads. GUI thread.
class BatchListInsItemWd : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    // The type number of a photo post; every other number shows as a video.
    static constexpr int kPhotoBit = 4;

    explicit BatchListInsItemWd(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setViewLabel(const QString &text);
    // Kept only.
    void setDuration(const QString &duration);
    void setUrl(const QString &url);
    // Also picks the badge: a photo for kPhotoBit, else a video.
    void setBit(int bit);
    void setFileSize(const QString &size);
    // Stores the link and asks the thumbnail loader for it.
    void setThumbnail(const QString &url);
    // The "url" of each element in turn becomes the download link, so the
    // last element's stays; an empty array leaves the link as it was.
    void setDownloadInfo(const QJsonArray &entries);

    bool isCheckedBox() const;
    // A change emits sBatchItemChecked.
    void setCheckbox(bool checked);

    QString title() const { return m_title; }
    QString viewLabel() const { return m_viewLabel; }
    QString duration() const { return m_duration; }
    QString url() const { return m_url; }
    int bit() const { return m_bit; }
    QString fileSize() const { return m_fileSize; }
    QString thumbnail() const { return m_thumbnail; }
    QString downloadUrl() const { return m_downloadUrl; }

    void onLanguageChangedNotify() override;

signals:
    void sBatchItemChecked(bool bToggled);

public slots:
    void onUpdateImage(int callbackId, QImage img);
    void onBatchItemCheckboxToggled(bool bToggled);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslateUi();
    void showStoredTexts();

    BatchRowForm m_form;
    QWidget *widget = nullptr;
    QLabel *bitTypeLabel = nullptr;

    QString m_thumbnail;
    int m_thumbnailCallbackId = 0;
    QString m_title;
    QString m_viewLabel;
    QString m_duration;
    QString m_url;
    int m_bit = 0;
    QString m_fileSize;
    QString m_downloadUrl;
};
