// The lyrics preview dialog: which text it shows with and without
// synchronised lyrics, the marker, copying and saving exactly what is shown
// (markup included), and closing while a note is up.
#include "core/Endpoints.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tests/workspace/LyricsSearchFixtures.h"
#include "widgets/AutoCloseMessageBox.h"
#include "workspace/PreviewWd.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

using TestSupport::ModalAnswerer;
using TestSupport::UrlCatcher;

using namespace LyricsSearchFixtures;

namespace {
// The same two lines as kPlain with time stamps added, so the stamps alone tell which of the two
// texts a dialog shows.
const QString kSynced = QStringLiteral("[00:01.00]Hello\n[00:03.50]World\n");
const QString kPlain = QStringLiteral("Hello\nWorld\n");
// Holds a tag, an entity and an image. Read as rich text, each would come back from toPlainText()
// changed, so an equal string proves nothing was interpreted.
const QString kMarkup = QStringLiteral("<b>x</b> &amp; <img src=\"a.png\">\nline two");
} // namespace

// Each test builds its own dialog, finds its parts by object name and clicks them as a user would.
// The server and the file URL handler last for the whole run, while the lyrics folder is new for
// each test and each data row.
class TestPreviewWd : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    UrlCatcher m_folders;
    // Owned here: made in init() and deleted in cleanup(), which removes the folder from disk. The
    // file lists compared below rely on it starting empty.
    QTemporaryDir *m_folder = nullptr;

    // The lookup goes by object name, so renaming the widget in the dialog makes this return null.
    static QCheckBox *checkBox(PreviewWd &dialog) { return dialog.findChild<QCheckBox *>(QStringLiteral("checkBox")); }
    static QTextEdit *textEdit(PreviewWd &dialog) { return dialog.findChild<QTextEdit *>(QStringLiteral("textEdit")); }
    static QPushButton *button(PreviewWd &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(QLatin1String(name));
    }

private slots:
    // The server has to listen before its address is handed to Endpoints. The collect route
    // answers 204 with an empty body, and the analytics counts below read what arrives at this
    // server.
    void initTestCase()
    {
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        m_server.route("POST", kCollectPath, HttpResponse::text(204, QByteArray()));
        collectAnalytics();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_folders, "openUrl");
    }

    // The handler refers to m_folders, a member of this object, so it is taken back before the
    // object goes.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init()
    {
        m_folder = new QTemporaryDir;
        useLyricsFolder(m_folder->path());
        // The counts compared later (2 copies, 1 download) are those of a single test, so events
        // from the test before must not be left in them.
        drainAnalytics(m_server);
    }

    void cleanup()
    {
        delete m_folder;
        m_folder = nullptr;
    }

    // The columns from boxVisible on describe the dialog right after setLrcInfo(), before any
    // click.
    void shownText_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("synced");
        QTest::addColumn<bool>("boxVisible");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("buttonsVisible");

        QTest::newRow("both") << kPlain << kSynced << true << kSynced << true;
        QTest::newRow("plain only") << kPlain << QString() << false << kPlain << true;
        QTest::newRow("marker only") << kMarker << QString() << false << kMarker << false;
        // The row's own Download would save the synchronised lyrics, so they
        // can be kept from here as well.
        QTest::newRow("synchronised with the marker") << kMarker << kSynced << true << kSynced << true;
    }

    void shownText()
    {
        QFETCH(QString, plain);
        QFETCH(QString, synced);
        QFETCH(bool, boxVisible);
        QFETCH(QString, shown);
        QFETCH(bool, buttonsVisible);

        PreviewWd dialog;
        // isVisible() is true only when the parents are shown too, so the dialog is shown before
        // the visibility checks.
        dialog.show();
        dialog.setLrcInfo(LyricInfo{plain, synced, QStringLiteral("key")});
        QCOMPARE(checkBox(dialog)->isVisible(), boxVisible);
        QCOMPARE(checkBox(dialog)->isChecked(), !synced.isEmpty());
        QCOMPARE(textEdit(dialog)->toPlainText(), shown);
        QCOMPARE(button(dialog, "copyBtn")->isVisible(), buttonsVisible);
        QCOMPARE(button(dialog, "downloadBtn")->isVisible(), buttonsVisible);

        // The box starts checked here, so the first click unchecks it and brings the plain text,
        // and the second returns to the synchronised one. In the row with both marker and
        // synchronised lyrics, copyBtn goes from visible to hidden on the first click.
        if (boxVisible) {
            checkBox(dialog)->click();
            QCOMPARE(textEdit(dialog)->toPlainText(), plain);
            // With only the marker left to show there is nothing to keep.
            QCOMPARE(button(dialog, "copyBtn")->isVisible(), !plain.contains(kMarker));
            checkBox(dialog)->click();
            QCOMPARE(textEdit(dialog)->toPlainText(), synced);
        }
    }

    // The same check state twice still shows the new lyrics.
    void secondLyricsShown()
    {
        // Neither call has synchronised lyrics, so the box stays unchecked and sends no change
        // signal. The text must therefore be refreshed by setLrcInfo() itself.
        PreviewWd dialog;
        dialog.setLrcInfo(LyricInfo{kPlain, QString(), QString()});
        dialog.setLrcInfo(LyricInfo{QStringLiteral("Other\n"), QString(), QString()});
        QCOMPARE(textEdit(dialog)->toPlainText(), QStringLiteral("Other\n"));
    }

    void loadingOverlay()
    {
        PreviewWd dialog;
        dialog.show();
        QWidget *overlay = dialog.findChild<QWidget *>(QStringLiteral("SearchLoadingWd"));
        QVERIFY(overlay);
        QVERIFY(!overlay->isVisible());
        dialog.startPreview();
        QVERIFY(overlay->isVisible());
        // The overlay has to cover the whole dialog, not only the text. The lyrics arriving are
        // what hides it again.
        QCOMPARE(overlay->geometry(), dialog.rect());
        dialog.setLrcInfo(LyricInfo{kPlain, kSynced, QString()});
        QVERIFY(!overlay->isVisible());
    }

    void copyShownText()
    {
        PreviewWd dialog;
        dialog.show();
        dialog.setLrcInfo(LyricInfo{kPlain, kSynced, QString()});
        button(dialog, "copyBtn")->click();
        QCOMPARE(QApplication::clipboard()->text(), kSynced);
        checkBox(dialog)->click();
        button(dialog, "copyBtn")->click();
        QCOMPARE(QApplication::clipboard()->text(), kPlain);
        // The events reach the server over HTTP after the clicks, so the count is waited for: one
        // for each of the two copies.
        QTRY_COMPARE(analyticsEvents(m_server, QStringLiteral("lyrics_search_copy")), 2);
    }

    // Markup in lyrics is text: shown, copied and saved as the server sent it.
    void markupIsText()
    {
        PreviewWd dialog;
        dialog.show();
        dialog.setLrcInfo(LyricInfo{kMarkup, QString(), QString()});
        // The name is given without a suffix, and the saved file is expected to have .lrc added.
        dialog.setFileName(QStringLiteral("Ann - Song"));
        QCOMPARE(textEdit(dialog)->toPlainText(), kMarkup);

        button(dialog, "copyBtn")->click();
        QCOMPARE(QApplication::clipboard()->text(), kMarkup);

        button(dialog, "downloadBtn")->click();
        QCOMPARE(filesIn(m_folder->path()), QStringList{QStringLiteral("Ann - Song.lrc")});
        // The file is the byte order mark followed by the UTF-8 text, compared byte for byte.
        QCOMPARE(readAll(m_folder->path() + QStringLiteral("/Ann - Song.lrc")), kBom + kMarkup.toUtf8());
        QTRY_COMPARE(analyticsEvents(m_server, QStringLiteral("lyrics_search_download")), 1);
    }

    void downloadSavesShownText()
    {
        PreviewWd dialog;
        dialog.show();
        dialog.setLrcInfo(LyricInfo{kPlain, kSynced, QString()});
        dialog.setFileName(QStringLiteral("Song"));
        button(dialog, "downloadBtn")->click();
        checkBox(dialog)->click();
        button(dialog, "downloadBtn")->click();
        // The second save under the same name must not replace the first. In character order "("
        // comes before ".", so Song(1).lrc is listed first though it was saved second.
        QCOMPARE(filesIn(m_folder->path()), (QStringList{QStringLiteral("Song(1).lrc"), QStringLiteral("Song.lrc")}));
        QCOMPARE(readAll(m_folder->path() + QStringLiteral("/Song.lrc")), kBom + kSynced.toUtf8());
        QCOMPARE(readAll(m_folder->path() + QStringLiteral("/Song(1).lrc")), kBom + kPlain.toUtf8());
    }

    // The close button waits for a note that is still up.
    void closeAfterNote()
    {
        PreviewWd dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.setLrcInfo(LyricInfo{kPlain, QString(), QString()});
        button(dialog, "copyBtn")->click();
        // The note is found as a child of the dialog, so it must keep the dialog as an ancestor.
        AutoCloseMessageBox *note = dialog.findChild<AutoCloseMessageBox *>();
        QVERIFY(note);
        QTRY_VERIFY(note->isVisible());

        button(dialog, "closeBtn")->click();
        QVERIFY(dialog.isVisible());
        // Closing the note is enough to finish the close asked for above; the button is not
        // clicked again.
        note->close();
        QTRY_VERIFY(!dialog.isVisible());

        // With no note up, the close takes effect within the click, so it is checked without
        // waiting.
        PreviewWd quiet;
        quiet.show();
        button(quiet, "closeBtn")->click();
        QVERIFY(!quiet.isVisible());
    }

    void form()
    {
        PreviewWd dialog;
        // findChild() looks only at descendants, so this is a widget inside the dialog, not the
        // dialog itself.
        QWidget *content = dialog.findChild<QWidget *>(QStringLiteral("PreviewWd"));
        QVERIFY(content);
        QCOMPARE(content->size(), QSize(480, 622));
        // This is the title before any lyrics or file name are set.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Loading"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Lyrics Preview"));
        QCOMPARE(checkBox(dialog)->text(), QStringLiteral("Show TimeStamp"));
        QCOMPARE(button(dialog, "copyBtn")->text(), QStringLiteral("Copy"));
        QCOMPARE(button(dialog, "downloadBtn")->text(), QStringLiteral("Download"));
        // Nobody can type into the text, so what is copied or saved stays what setLrcInfo() gave.
        QVERIFY(textEdit(dialog)->isReadOnly());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its slots
// to be found and linked.
SONGVANE_TEST_MAIN(TestPreviewWd)
#include "tst_previewwd.moc"
