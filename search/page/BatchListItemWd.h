#pragma once

#include "core/LanguageNotify.h"
#include "search/page/BatchRowForm.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

// A row of the batch selection page for an ordinary video or music result:
// check box, thumbnail with the duration over its corner, title and view
// line. It keeps what the page needs to build the row's download item.
// GUI thread.
class BatchListItemWd : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    explicit BatchListItemWd(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setViewLabel(const QString &text);
    void setDuration(const QString &duration);
    void setUrl(const QString &url);
    void setBit(int bit);
    void setFileSize(const QString &size);
    // Stores the link and asks the thumbnail loader for it.
    void setThumbnail(const QString &url);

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
    QLabel *batchItemDuration = nullptr;

    QString m_thumbnail;
    int m_thumbnailCallbackId = 0;
    QString m_title;
    QString m_viewLabel;
    QString m_duration;
    QString m_url;
    int m_bit = 0;
    QString m_fileSize;
};
