#pragma once

#include "core/LanguageNotify.h"
#include "search/page/SearchNoFoundForm.h"

#include <QWidget>

// The panel a keyword search that found nothing shows: a headline and a
// contact line that opens the help centre. GUI thread.
class SearchNoFound : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    explicit SearchNoFound(QWidget *parent = nullptr);

    void onLanguageChangedNotify() override;

public slots:
    void onContactUsClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    SearchNoFoundForm m_ui;
};
