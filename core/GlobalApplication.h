#pragma once

#include <QApplication>
#include <QString>

#include <functional>

// The application object. When a folder "debug" lies beside the executable,
// Ctrl+1 (Command+1 on macOS) switches the interface to English and F9 / F10
// walk the language ring backwards / forwards, anywhere in the program; the
// key is then not delivered. GUI thread.
class GlobalApplication : public QApplication
{
public:
    // Decides debug mode once, from the folder of the executable (or the one
    // given to setDebugFolderParent()).
    GlobalApplication(int &argc, char **argv);
    ~GlobalApplication() override;

    static bool isDebugMode();

    // True when `folder` + "/debug/" exists and is a folder.
    static bool hasDebugFolder(const QString &folder);

    // Test seam: the folder the next constructor looks for "debug" in
    // instead of the executable's folder; empty gives the executable's again.
    static void setDebugFolderParent(const QString &folder);

    // What the web pages do on a language key, after the translator has
    // switched: start-up hands it over once the web bridge exists (the pages
    // live above this folder). Until then the keys switch the translator
    // alone. GUI thread.
    static void setWebPagesLanguageFollower(std::function<void(const QString &code)> follower);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    // Runs the language key; false when `event` is no such key.
    static bool switchLanguage(QEvent *event);

    static bool bDebugMode;
};
