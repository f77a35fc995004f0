#pragma once

#include "core/LanguageNotify.h"

#include <QFrame>

class QLabel;
class QPushButton;

// The bar of the batch selection page between its toolbar and its list: the
// select-all button, the word "Selected" and the counter "(checked/all)".
// The page drives it; only a click on the button reaches the page, as
// sAllToggled. GUI thread.
class BatchMidWd : public QFrame, public LanguageNotify
{
    Q_OBJECT
public:
    explicit BatchMidWd(QWidget *parent = nullptr);

    // The counter shows "(a/b)".
    void setNumber(int a, int b);
    // Sets the select-all button without emitting sAllToggled.
    void setAllChecked(bool checked);

    // "Selected" is set again from changeEvent().
    void onLanguageChangedNotify() override {}

signals:
    void sAllToggled(bool bToggled);

public slots:
    void onAllBtnToggled(bool bToggled);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setupForm();
    void retranslateUi();

    QPushButton *batch_title_all_btn = nullptr;
    QLabel *label = nullptr;
    QLabel *batch_title_number_label = nullptr;
    QLabel *label_2 = nullptr;
};
