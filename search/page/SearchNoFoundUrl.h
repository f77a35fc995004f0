#pragma once

#include "core/LanguageNotify.h"
#include "search/page/SearchNoFoundForm.h"

#include <QString>
#include <QWidget>

// The panel a link search that gave nothing shows: a link that cannot be
// searched, or an empty channel or account list. The headline follows the
// search type of the empty result; the contact line opens the help centre.
// GUI thread.
class SearchNoFoundUrl : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    explicit SearchNoFoundUrl(QWidget *parent = nullptr);

    // Stores the search type and shows its headline.
    void setType(const QString &type);
    QString type() const { return m_type; }
    void updateUI();
    void showLabelContact(bool show);
    // Writes `text` into the headline.
    void setContact(const QString &text);

    void onLanguageChangedNotify() override;

public slots:
    void onContactUsClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    SearchNoFoundForm m_ui;
    QString m_type;
};
