#pragma once

// Addresses a server's configuration may hand us, for the places that open
// them with the desktop: only the web addresses may reach it. Rows of a
// data table: "address" (QString) and "reaches" (bool).

#include "core/FileHelpers.h"

#include <QList>
#include <QTest>
#include <QUrl>

namespace TestSupport {

inline void outsideAddressRows()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("reaches");
    QTest::newRow("https") << "https://site.example.org/download/" << true;
    QTest::newRow("http") << "http://127.0.0.1:9/site/download/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("smb") << "smb://share.example.org/public/setup" << false;
    QTest::newRow("made-up scheme") << "songvane-test:open?what=all" << false;
    QTest::newRow("empty") << "" << false;
}

// Stands in for the desktop while it lives: records every address the
// openers hand on, and lets none reach the real desktop.
class DesktopRecorder
{
public:
    DesktopRecorder()
    {
        set_desktop_url_opener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    ~DesktopRecorder() { set_desktop_url_opener({}); }
    DesktopRecorder(const DesktopRecorder &) = delete;
    DesktopRecorder &operator=(const DesktopRecorder &) = delete;

    QList<QUrl> opened;
};

} // namespace TestSupport
