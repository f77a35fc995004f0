#pragma once

#include "core/LanguageNotify.h"

#include <QFrame>

class Button;
class QLabel;

// The title bar of a results page: the current source, "Filters" and
// "Batch Download". Hovering or clicking the first two asks for their lists
// (true only; hiding is the receivers' business). GUI thread.
class SearchTitleWd : public QFrame, public LanguageNotify
{
    Q_OBJECT
public:
    explicit SearchTitleWd(QWidget *parent = nullptr);

    // Shows the name of site 1, 2, 4 or 5; other values change nothing.
    void setSearchSource(int source);
    // The source button shows only when asked and the brand keeps the
    // account features.
    void showSourceList(bool show);
    void showFilterList(bool show);
    void showBatchDownloadBtn(bool show);
    bool isBatchDownloadBtnShow() const;

    // The form's texts follow the language in changeEvent().
    void onLanguageChangedNotify() override {}

signals:
    void sShowSourceList(bool bShow);
    void sShowFilterList(bool bShow);
    void sShowBatchList();
    void sSearchTitleLeaveEvent();

public slots:
    void onBatchBtnEnter();
    void onBatchBtnLeave();
    void onBatchBtnClicked();
    void onSourceBtnEnter();
    void onSourceBtnLeave();
    void onSourceBtnClicked();
    void onFilterBtnEnter();
    void onFilterBtnLeave();
    void onFilterBtnClicked();

protected:
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    Button *m_sourceBtn = nullptr;
    QLabel *m_sourceTitle = nullptr;
    QLabel *m_sourceIcon = nullptr;
    Button *m_filterBtn = nullptr;
    QLabel *m_filterIcon = nullptr;
    QLabel *m_filterTitle = nullptr;
    Button *m_batchBtn = nullptr;
    QLabel *m_batchIcon = nullptr;
    QLabel *m_batchTitle = nullptr;
};
