#pragma once

#include "core/LanguageNotify.h"

#include <QWidget>

class QLabel;
class QStackedWidget;
class StdLabel;

// The panel a list view shows instead of its list while it has nothing to
// list: a picture, "No files yet" and a help line whose link leads either
// to the downloader's home page or to the downloaded library. The owner
// picks the variant once with initGoHome() or initGoDownloaded(); a language
// change sets the chosen variant again. GUI thread.
class NoFilesYet : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    explicit NoFilesYet(QWidget *parent = nullptr);

    // A click on the help line emits Pages::sGotoHome().
    void initGoHome();
    // A click on the help line emits Pages::sGotoDownloaded().
    void initGoDownloaded();

    void onLanguageChangedNotify() override;

private:
    // Sets the rich text with the link colour and leaves exactly one
    // connection from the label, the one `connectTo` makes.
    void setLink(const QString &text, void (*connectTo)(StdLabel *));

    QStackedWidget *m_stackedWidget = nullptr;
    QLabel *m_title = nullptr;
    StdLabel *m_toOtherPageLabel = nullptr;
    bool m_goDownloaded = false;
};
