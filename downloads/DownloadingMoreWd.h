#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

// A "more" pop-up for a downloading task: End Download (hidden until
// showEndBtn(true)), Open link in Browser, Copy Link and Delete, each with
// its icon. A click emits the entry's signal and then closes the pop-up;
// losing the focus closes it. GUI thread.
class DownloadingMoreWd : public QDialog
{
    Q_OBJECT
public:
    explicit DownloadingMoreWd(QWidget *parent = nullptr);

    // 246 x 146 with the End entry, 246 x 110 without.
    void showEndBtn(bool show);

signals:
    void sEndClicked();
    void sMoreViewLink();
    void sMoreCopyLink();
    void sMoreDelete();

private slots:
    void onEndBtnClick();
    void onViewLinkBtnClick();
    void onCopyLinkBtnClick();
    void onDeleteBtnClick();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    // A 34 px high entry: a button covering it and an icon above the button.
    QPushButton *addEntry(const QString &name, const QString &buttonName, const QString &iconName,
                          const QString &icon, QLabel **iconLabel);

    QWidget *m_endContainer = nullptr;
};
