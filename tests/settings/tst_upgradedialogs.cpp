// The update dialogs: the two offers, the update-failed and up-to-date
// dialogs and the checking dialog, over the fake download library. Check
// results are emitted as the update checker emits them; modal runs are
// answered through ModalAnswer.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "settings/CheckUpdateDlg.h"
#include "settings/InstallerDownload.h"
#include "settings/Upgrade.h"
#include "settings/Upgrade10Dlg.h"
#include "settings/UpgradeChecking.h"
#include "settings/UpgradeFailed10Dlg.h"
#include "settings/UpgradeForce10Dlg.h"
#include "settings/UpgradeLatestVersion.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "settings/UpgradeProgressForce10Dlg.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/OutsideAddresses.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdLabel.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextList>
#include <QTimer>

#include <memory>

#include <functional>

namespace {

// Drives the real update dialogs through modal runs and checks what they show, start and stop,
// with downloads, desktop and application exit replaced by recorders. Tests that run a dialog
// modally register a callback with ModalAnswer, mostly through Answers, which notes the dialog's
// class name, plays the user's part and rejects what is left open. The shared library fake records
// calls, so download starts and cancels are counted and not awaited. Upgrade::Instance() is shared
// by the tests, hence check counts are compared with a value read beforehand. initTestCase() must
// install the function table and configuration first, and cleanup() must remove a leftover
// installer window, or the next test finds an update already running.
FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// The manifest and installer addresses must stay different: both downloads go through the same
// downloadFile call, and lastCheckId() and the offer tests tell them apart only by this first
// argument.
const QString kManifestAddress = QStringLiteral("http://127.0.0.1:9/download-software/updates/manifest.json");
const QString kInstallerAddress = QStringLiteral("http://127.0.0.1:9/download/download-software/songvane-mac.dmg");
const QString kDownloadPage = QStringLiteral("http://127.0.0.1:9/site/download/lyric-finder-for-mac/");

// Answers every modal run: per class name, what to do; a dialog the action
// (or no action) leaves open is rejected. The class names are kept in order.
struct Answers
{
    // Filled before the action runs, so a dialog opened from within another one's action comes
    // after it: the outer name first, then the inner.
    QStringList seen;
    // Keyed by the exact class name from the meta object. A class without an entry is still
    // recorded in seen and then rejected, so an unexpected dialog fails the comparison of seen and
    // does not hang the run.
    QMap<QString, std::function<void(QDialog *)>> actions;

    // The installed callback keeps a pointer to this object, so it has to stay in place for as
    // long as it is the answerer. One instance per test is enough, since a second one would
    // replace the first one's callback.
    Answers()
    {
        ModalAnswer::setAnswerer([this](QDialog *dialog) {
            const QString name = QString::fromLatin1(dialog->metaObject()->className());
            seen << name;
            // The action may close the dialog or even delete it; the guarded pointer turns null in
            // the second case, so the check below never touches a dead object.
            QPointer<QDialog> guard(dialog);
            if (actions.contains(name))
                actions.value(name)(dialog);
            // A dialog the action has ended is hidden by now and keeps its own result; rejecting
            // it again would overwrite that.
            if (guard && guard->isVisible())
                guard->reject();
        });
    }
    // Takes the callback away before the members it uses are destroyed. Tests that set an answerer
    // directly rely on cleanup() for this instead.
    ~Answers() { ModalAnswer::setAnswerer({}); }
};

// Searches the whole tree below parent, not just direct children, and needs both the object name
// and the type to match. The result is null when either differs, so callers that dereference it at
// once depend on the name being right.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

void click(QWidget *button)
{
    // A failing QVERIFY returns from this helper only: the failure is recorded, but the calling
    // test goes on to its next statement.
    QVERIFY(button);
    // Without a position the click lands in the middle of the widget.
    QTest::mouseClick(button, Qt::LeftButton);
}

// Every text a dialog shows.
QStringList shownTexts(QWidget *dialog)
{
    // Collects the window title, labels, text views and buttons at any depth. Hidden children are
    // included as well, so a search through this list is stricter than what the eye would see.
    QStringList texts{dialog->windowTitle()};
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    for (QTextBrowser *view : dialog->findChildren<QTextBrowser *>())
        texts << view->toPlainText();
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        texts << button->text();
    return texts;
}

// Both offers give their notes view the same object name, which lets one test body serve the two
// kinds. For a dialog without such a view the result is null.
QTextBrowser *notesOf(QDialog *offer)
{
    return child<QTextBrowser>(offer, "releaseNotesText");
}

// The two offers, as the main window builds them.
enum class Offer { Optional, Required };

// QDialog has no setVersion() or setRemark(), so each branch fills the offer through its concrete
// type before handing it over as the base. The caller owns the dialog.
std::unique_ptr<QDialog> makeOffer(Offer kind, const QString &version, const QString &remark)
{
    if (kind == Offer::Optional) {
        auto *offer = new Upgrade10Dlg;
        offer->setVersion(version);
        offer->setRemark(remark);
        return std::unique_ptr<QDialog>(offer);
    }
    auto *offer = new UpgradeForce10Dlg;
    offer->setVersion(version);
    offer->setRemark(remark);
    return std::unique_ptr<QDialog>(offer);
}

// A 40 x 40 picture the text engine would show, were it read.
bool writePicture(const QString &path)
{
    // Size and colour matter to remarkLoadsNothing(): it counts pure red pixels and looks for
    // resources of exactly 40 x 40, so change them together.
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image.save(path, "PNG");
}

// What the desktop was asked to open.
class Desktop : public QObject
{
    Q_OBJECT
public:
    // Holds the addresses in the order they were opened; init() empties it before each test and
    // each data row.
    QList<QUrl> pages;
public slots:
    // QDesktopServices calls the handler by its name, given as a string in initTestCase(), so this
    // must remain a slot of that name taking one QUrl. A rename would compile and then fail at run
    // time.
    void openPage(const QUrl &url) { pages << url; }
};

} // namespace

// Lets Offer travel through QVariant, which the test table columns and QFETCH need. The macro has
// to stand outside the unnamed namespace, because it specialises a template of Qt's global scope.
Q_DECLARE_METATYPE(Offer)

class TestUpgradeDialogs : public QObject
{
    Q_OBJECT

private:
    // The installer windows' downloads and the checks go to the fake
    // library, where they stay running.
    Quarrioutil *m_wrapper = nullptr;
    // Receives http addresses for the whole run. It is a member, so it is still alive when
    // cleanupTestCase() removes the handler.
    Desktop m_desktop;
    // Counts how often the application was asked to quit. The real quit step is replaced by this
    // counter, so a test can answer "YES" and still go on.
    int m_kills = 0;

    // The call id of the manifest download the last check started.
    static int lastCheckId()
    {
        // Walks from the newest call to the oldest, because earlier checks in the same test may
        // have left downloads with the same address.
        const QList<FakeQuarrioCall> downloads = fake().calls("downloadFile");
        for (int i = downloads.size() - 1; i >= 0; --i) {
            if (downloads.at(i).text(0) == kManifestAddress.toUtf8())
                return downloads.at(i).id;
        }
        // No check since the calls were last cleared. Callers test for an id above 0 before using
        // it.
        return -1;
    }

private slots:
    // Runs once before the first test. The library table goes in before the wrapper is built, and
    // the configuration is set before a check or an installer window reads its address from it.
    void initTestCase()
    {
        QVERIFY(InitSkin());
        fake().reset();
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
        // The whole client configuration is given here. failedDialogLinkTakesWebAddressesOnly()
        // changes one entry for a while and has to put these same three back.
        WidgetTestHelpers::setClientConfig(QJsonObject{{"upgradeJsonMac", kManifestAddress},
                                                       {"downloadFileUrlMac", kInstallerAddress},
                                                       {"downloadPageMac", kDownloadPage}});
        // A check's own time-out stays out of the way; results are emitted.
        Upgrade::setWaits(3600000, 0);
        // From here on an http address opened through QDesktopServices goes to m_desktop and no
        // browser starts.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_desktop, "openPage");
        Config::KillAppSteps steps;
        // Without this replacement a confirmed exit would carry out the real quit step in the
        // middle of the test run.
        steps.quitEventLoop = [this] { ++m_kills; };
        Config::Instance()->setKillAppSteps(steps);
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        Upgrade::setWaits(10000, 1000);
        // The wait comes before the wrapper is deleted and the function table withdrawn, so that
        // the fake has no work left that could still use either.
        fake().waitIdle();
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        // Runs before each data row too, so counts of downloads and cancels start from zero in
        // each one, whatever building or closing a window in the row before has recorded.
        fake().clearCalls();
        m_kills = 0;
        m_desktop.pages.clear();
    }

    // Runs after each test and each data row, also when one failed halfway, so what is put back
    // here does not depend on a test reaching its last line.
    void cleanup()
    {
        ModalAnswer::setAnswerer({});
        // checkingInUpgradingMode() shortens the first wait to 0. Left like that, the test that
        // expects an interval of 300 would fail in a later run of this object.
        UpgradeChecking::setWaits(300, 1000);
        // Tests that press "Update" leave the optional installer window behind without an owner.
        // Deleting it here is harmless when there is none, since delete accepts a null pointer.
        delete UpgradeProgress10Dlg::Instance();
        // Dialogs released with deleteLater() are still alive until their event is handled.
        // Sending these events now makes them go before the two checks below, which would
        // otherwise see the flag of a dialog about to disappear.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!UpgradeProgress10Dlg::Instance());
        QVERIFY(!Upgrade::isUpgrading());
    }

    // Any mode but 0 closes itself after 300 ms; mode 0 stays.
    void checkingClosesItselfOutsideMode0_data()
    {
        // Only the mode is a column; the expected timer and count of finished signals are worked
        // out from it in the test.
        QTest::addColumn<int>("mode");
        QTest::newRow("check") << 0;
        QTest::newRow("bring forward") << 1;
    }

    void checkingClosesItselfOutsideMode0()
    {
        QFETCH(int, mode);
        UpgradeChecking checking(mode);
        auto *timer = checking.findChild<QTimer *>(QLatin1String(UpgradeChecking::kCloseTimerName));
        // The timer object itself is missing in mode 0, so its absence is checked and not merely
        // that it is stopped.
        QCOMPARE(timer != nullptr, mode != 0);
        if (timer)
            QCOMPARE(timer->interval(), 300);
        QSignalSpy finished(&checking, &QDialog::finished);
        checking.show();
        // 150 ms longer than the closing wait, so a dialog that closes itself has done so by now,
        // while the run stays short.
        QTest::qWait(450);
        QCOMPARE(finished.count(), mode != 0 ? 1 : 0);
    }

    void installerWindowIsKnownWhileItLives()
    {
        QVERIFY(!UpgradeProgress10Dlg::Instance());
        QVERIFY(!Upgrade::isUpgrading());
        // The constructor starts the download, so the calls are cleared just before it: one
        // download inside the block and one cancel after it are then exactly this window's.
        fake().clearCalls();
        {
            UpgradeProgress10Dlg progress;
            QCOMPARE(UpgradeProgress10Dlg::Instance(), &progress);
            QVERIFY(Upgrade::isUpgrading());
            // Building the window is enough to start the download; it has not been shown yet.
            // goToFront() is what makes it visible below.
            QCOMPARE(fake().count("downloadFile"), 1);
            progress.goToFront();
            QVERIFY(progress.isVisible());
        }
        QVERIFY(!UpgradeProgress10Dlg::Instance());
        QVERIFY(!Upgrade::isUpgrading());
        // The block's end destroyed the window while its download was still running, and the
        // destructor has to cancel it.
        QCOMPARE(fake().count("cancelDownoad"), 1);
    }

    void offersShowTheirTexts()
    {
        Upgrade10Dlg offer;
        offer.setVersion(QStringLiteral("3.3.0"));
        offer.setRemark(QStringLiteral("Fixes."));
        // Both offers must give back what they were given, even though they present the version
        // differently; offerVersionSentence() covers that part.
        QCOMPARE(offer.version(), QStringLiteral("3.3.0"));
        QCOMPARE(offer.remark(), QStringLiteral("Fixes."));
        UpgradeForce10Dlg forced;
        forced.setVersion(QStringLiteral("4.0.0"));
        forced.setRemark(QStringLiteral("Required."));
        QCOMPARE(forced.remark(), QStringLiteral("Required."));
        QCOMPARE(forced.version(), QStringLiteral("4.0.0"));
    }

    void checksAreRecorded()
    {
        Upgrade *upgrade = Upgrade::Instance();
        // Earlier tests may have started checks on the same object, so only the increase is
        // compared, not the absolute count.
        const int checks = upgrade->checkCount();
        upgrade->checkUpdate(true);
        QCOMPARE(upgrade->checkCount(), checks + 1);
        // True was passed to checkUpdate(), and the checker must remember it.
        // checkingStartsACheck() covers the silent counterpart.
        QVERIFY(upgrade->lastCheckShown());
        // This is the application's own version, the same one the up-to-date dialog names, and not
        // the version of an offered update.
        QCOMPARE(upgrade->getVersion(), QStringLiteral("3.2.1"));
        upgrade->onCancelChekcUpdate();
    }

    // The optional offer names the version; the required one never does,
    // whatever it is given.
    void offerVersionSentence()
    {
        Upgrade10Dlg offer;
        offer.setVersion(QStringLiteral("2.0.1"));
        QCOMPARE(child<QTextBrowser>(&offer, "versionText")->toPlainText(),
                 QStringLiteral("A new version 2.0.1 is available. Would you like to update now?"));
        QCOMPARE(offer.version(), QStringLiteral("2.0.1"));

        UpgradeForce10Dlg forced;
        forced.setVersion(QStringLiteral("9.8.7"));
        forced.setRemark(QStringLiteral("Notes."));
        // The search takes in title, labels, notes and buttons, so the version cannot slip in
        // through a text added later. A number this unusual does not occur by chance.
        for (const QString &text : shownTexts(&forced))
            QVERIFY2(!text.contains(QLatin1String("9.8.7")), qPrintable(text));
        // Not shown, but still kept: the getter must return the version even though no text uses
        // it.
        QCOMPARE(forced.version(), QStringLiteral("9.8.7"));
    }

    // Release notes: rich text formatted, plain text as it is, empty ones
    // leave the view empty.
    void remarkShownAsGiven_data()
    {
        QTest::addColumn<Offer>("kind");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("list");
        // Three remarks for each of the two kinds give six rows.
        for (Offer kind : {Offer::Optional, Offer::Required}) {
            const char *name = kind == Offer::Optional ? "optional" : "required";
            // In plain text each paragraph and list item becomes a line of its own and the bullets
            // vanish, so this remark turns into three lines. The list column tells that the items
            // are still a real list and not just lines.
            QTest::addRow("%s: rich text", name)
                << kind << "<p>What's new:</p><ul><li>Faster matching.</li><li>Fixes.</li></ul>"
                << "What's new:\nFaster matching.\nFixes." << true;
            // Chosen to tempt a rich text parser: "<3", a bare "&" and "<b>" would be changed or
            // swallowed if this were taken for HTML. The text must come back character for
            // character.
            const QString plain = QStringLiteral("1. Fixes <3 & more\n2. <b> is shown as it is");
            QTest::addRow("%s: plain text", name) << kind << plain << plain << false;
            QTest::addRow("%s: empty", name) << kind << "" << "" << false;
        }
    }

    void remarkShownAsGiven()
    {
        QFETCH(Offer, kind);
        QFETCH(QString, remark);
        QFETCH(QString, shown);
        QFETCH(bool, list);
        const std::unique_ptr<QDialog> offer = makeOffer(kind, QStringLiteral("3.2.2"), remark);
        QTextDocument *notes = notesOf(offer.get())->document();
        QCOMPARE(notes->toPlainText(), shown);
        QCOMPARE(notes->isEmpty(), remark.isEmpty());
        bool hasList = false;
        // Plain text cannot tell a list from ordinary paragraphs, so the blocks are walked.
        // textList() is null for a block outside a list, and one block inside is enough.
        for (QTextBlock block = notes->begin(); block.isValid(); block = block.next())
            hasList = hasList || block.textList();
        QCOMPARE(hasList, list);
    }

    // Pictures and style sheets the notes name are not loaded: nothing is
    // asked of a server, and no local file is read for them.
    void remarkLoadsNothing_data()
    {
        QTest::addColumn<Offer>("kind");
        QTest::newRow("optional") << Offer::Optional;
        QTest::newRow("required") << Offer::Required;
    }

    void remarkLoadsNothing()
    {
        QFETCH(Offer, kind);
        TestHttpServer server;
        // Answers any path successfully, so a stray request is served and counted whatever it
        // names, and does not end early in an error.
        server.setFallback([](const HttpRequest &) { return HttpResponse::text(200, QByteArray(1000, 'x')); });
        QVERIFY(server.listen(true));
        QTemporaryDir dir;
        QVERIFY(writePicture(dir.filePath(QStringLiteral("picture.png"))));
        // A bare name would be looked for in the current folder.
        struct CurrentFolder
        {
            // Remembers the folder before it is changed below. Being declared after dir, this
            // object is destroyed first, so the process has left the temporary folder before that
            // is removed. It also restores the folder when a check fails and returns early.
            const QString old = QDir::currentPath();
            ~CurrentFolder() { QDir::setCurrent(old); }
        } currentFolder;
        QVERIFY(QDir::setCurrent(dir.path()));

        // Four ways to name a picture: on the server, by absolute path, as a file address and by
        // bare name. The last three lead to the same existing file, so a failure to show it cannot
        // be blamed on a missing picture.
        const QStringList sources{server.url() + QStringLiteral("/remote.png"),
                                  dir.filePath(QStringLiteral("picture.png")),
                                  QUrl::fromLocalFile(dir.filePath(QStringLiteral("picture.png"))).toString(),
                                  QStringLiteral("picture.png")};
        // The single arg() call fills both %1 places, so the style sheet and the background
        // picture each point at the server too.
        QString remark = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1/style.css\"></head>"
                                        "<body style=\"background-image: url(%1/back.png)\"><p>Notes</p>")
                             .arg(server.url());
        for (const QString &source : sources)
            remark += QStringLiteral("<img src=\"%1\" width=\"40\" height=\"40\">").arg(source);
        remark += QStringLiteral("</body></html>");

        const std::unique_ptr<QDialog> offer = makeOffer(kind, QStringLiteral("3.2.2"), remark);
        offer->show();
        QTextBrowser *view = notesOf(offer.get());
        // Painting forces the layout, which is when a text view asks for its pictures. The wait
        // that follows gives a request, if there were one, time to reach the server before the
        // count is taken.
        view->grab();
        QTest::qWait(200);

        QVERIFY(view->toPlainText().contains(QLatin1String("Notes")));
        QCOMPARE(server.requests().size(), 0);
        // Had the picture been read, its red would show.
        const QImage shown = view->grab().toImage();
        // Counted over the whole view, because the position of the pictures depends on the layout.
        // One loaded local picture would add up to 1600 pixels.
        int red = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                red += shown.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        }
        QCOMPARE(red, 0);
        for (const QString &source : sources) {
            // Asks the document directly, which covers pictures scrolled out of the grabbed area.
            // A resource may be kept as an image or as a pixmap, so both forms are tried; a value
            // of another type converts to an empty picture, whose size does not match.
            const QVariant picture = view->document()->resource(QTextDocument::ImageResource, QUrl(source));
            QVERIFY2(picture.value<QImage>().size() != QSize(40, 40)
                         && picture.value<QPixmap>().size() != QSize(40, 40),
                     qPrintable(source));
        }
    }

    // A remark of one megabyte, plain or rich, shows; so do an empty version
    // and remark.
    void bigAndEmptyTexts_data()
    {
        QTest::addColumn<Offer>("kind");
        QTest::addColumn<QString>("remark");
        QString plain;
        // The bound counts characters, not bytes. "word " has five, so the loop ends after 209716
        // rounds with 1048580 characters.
        while (plain.size() < 1024 * 1024)
            plain += QStringLiteral("word ");
        QString rich;
        // The current length becomes part of the picture's name, so no two lines name the same
        // picture: x0.png first, then ever larger numbers.
        while (rich.size() < 1024 * 1024)
            rich += QStringLiteral("<p>A line with <b>bold</b> text and <img src=\"x%1.png\"></p>").arg(rich.size());
        for (Offer kind : {Offer::Optional, Offer::Required}) {
            const char *name = kind == Offer::Optional ? "optional" : "required";
            QTest::addRow("%s: 1 MB of plain text", name) << kind << plain;
            QTest::addRow("%s: 1 MB of rich text", name) << kind << rich;
            QTest::addRow("%s: empty", name) << kind << QString();
        }
    }

    void bigAndEmptyTexts()
    {
        QFETCH(Offer, kind);
        QFETCH(QString, remark);
        // The version follows the remark: an empty remark comes with an empty version, which
        // covers both empty texts in one row.
        const std::unique_ptr<QDialog> offer = makeOffer(kind, remark.isEmpty() ? QString() : QStringLiteral("3.2.2"),
                                                         remark);
        offer->show();
        QVERIFY(!offer->grab().isNull());
        QTextBrowser *view = notesOf(offer.get());
        QCOMPARE(view->document()->isEmpty(), remark.isEmpty());
        // The bound leaves room for markup that falls away. A rich line has about 63 characters of
        // markup and shows about 26 of them, so some 400000 remain; a notes view that cut the
        // remark short would fall below it.
        if (!remark.isEmpty())
            QVERIFY(view->toPlainText().size() > 100000);
    }

    // "Not Now" and the cross end the optional offer and leave nothing.
    void optionalOfferLeftAlone_data()
    {
        // The column holds object names, not captions; the test finds the widget by it.
        QTest::addColumn<QString>("button");
        QTest::newRow("Not Now") << "cancelBtnLabel";
        QTest::newRow("cross") << "closeBtn";
    }

    void optionalOfferLeftAlone()
    {
        QFETCH(QString, button);
        Answers answers;
        // Checks inside such a callback return only from the callback when they fail. The dialog
        // is then rejected by Answers and the test goes on, already marked as failed.
        answers.actions.insert(QStringLiteral("Upgrade10Dlg"), [&](QDialog *dialog) {
            // Looked up as a plain QWidget so that the same line serves both rows, whatever types
            // the two widgets have.
            click(dialog->findChild<QWidget *>(button));
            QVERIFY(!dialog->isVisible());
        });
        Upgrade10Dlg offer;
        ModalAnswer::exec(&offer);
        // The exact list also shows that leaving the offer opened no further dialog.
        QCOMPARE(answers.seen, QStringList({"Upgrade10Dlg"}));
        QVERIFY(!UpgradeProgress10Dlg::Instance());
        QVERIFY(!Upgrade::isUpgrading());
        QCOMPARE(fake().count("downloadFile"), 0);
    }

    // "Update" ends the offer and leaves the optional installer window
    // downloading; while one runs, "Update" brings that one forward and
    // starts nothing.
    void optionalOfferUpdate_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("no installer window") << false;
        QTest::newRow("an installer window in the background") << true;
    }

    void optionalOfferUpdate()
    {
        QFETCH(bool, running);
        // Guarded, so that if the offer had deleted the running window, the comparison below would
        // fail on null and not on a stale address.
        QPointer<UpgradeProgress10Dlg> earlier;
        // The window is created without an owner on purpose, since it has to outlive the offer;
        // cleanup() deletes it through Instance().
        if (running) {
            earlier = new UpgradeProgress10Dlg;
            earlier->show();
            earlier->onRetryBtnClicked();   // "Run in Background"
            QVERIFY(!earlier->isVisible());
        }
        // Drops the download of the window built above, so the counts below belong to the offer
        // alone.
        fake().clearCalls();
        Answers answers;
        answers.actions.insert(QStringLiteral("Upgrade10Dlg"), [&](QDialog *dialog) {
            click(child<StdLabel>(dialog, "updateBtnLabel"));
            QVERIFY(!dialog->isVisible());
        });
        // The offer has no parent here. Where the installer window opens relative to one is
        // checked in the next test.
        Upgrade10Dlg offer;
        ModalAnswer::exec(&offer);

        UpgradeProgress10Dlg *progress = UpgradeProgress10Dlg::Instance();
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        QVERIFY(Upgrade::isUpgrading());
        if (running) {
            // The same object, not a replacement: it is back from the background, and no second
            // download was started for it.
            QCOMPARE(progress, earlier.data());
            QVERIFY(!progress->isSentToBackground());
            QCOMPARE(fake().count("downloadFile"), 0);
        } else {
            QCOMPARE(fake().count("downloadFile"), 1);
            // The first argument of the call is the address, recorded as bytes. It must be the
            // configured installer and not the manifest.
            QCOMPARE(fake().calls("downloadFile").first().text(0), kInstallerAddress.toUtf8());
        }
        // Holds for both rows: bringing a window forward must not restart its download by
        // cancelling it.
        QVERIFY(fake().calls("cancelDownoad").isEmpty());
        QCOMPARE(answers.seen, QStringList({"Upgrade10Dlg"}));
    }

    // The optional installer window opens in the middle of the window the
    // offer was shown over.
    void optionalInstallerWindowCentredOverTheOffersWindow()
    {
        // Placed away from the screen's origin and far larger than the offer, so a window opened
        // at a default place would not have its centre here by accident.
        QWidget mainWindow;
        mainWindow.setGeometry(300, 200, 1000, 700);
        mainWindow.show();
        // Frame sizes are settled by the window system, so the window has to be exposed before its
        // centre means anything.
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        Answers answers;
        answers.actions.insert(QStringLiteral("Upgrade10Dlg"),
                               [&](QDialog *dialog) { click(child<StdLabel>(dialog, "updateBtnLabel")); });
        Upgrade10Dlg offer(&mainWindow);
        ModalAnswer::exec(&offer);

        UpgradeProgress10Dlg *progress = UpgradeProgress10Dlg::Instance();
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        // Compared by frame, so that window decorations count on both sides, where there are any.
        QCOMPARE(progress->frameGeometry().center(), mainWindow.frameGeometry().center());
    }

    // The required offer is left only by quitting: the system's close
    // request and Escape do nothing.
    void requiredOfferIgnoresCloseAndEscape()
    {
        UpgradeForce10Dlg forced;
        forced.show();
        // close() returns false when the close event was refused, which is a stronger statement
        // than the dialog merely being visible afterwards.
        QVERIFY(!forced.close());
        QVERIFY(forced.isVisible());
        // QDialog rejects itself on Escape by default, so this fails if the dialog stops handling
        // the key or reject() on its own.
        QTest::keyClick(&forced, Qt::Key_Escape);
        QVERIFY(forced.isVisible());
        QCOMPARE(m_kills, 0);
    }

    // The cross asks; "NO" keeps the dialog, "YES" and the question's own
    // close button quit.
    void requiredOfferExitQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("quits");
        // The object names run against the captions: the button named for deleting reads "NO" and
        // the one named for cancelling reads "YES". The test checks both captions before it
        // presses one.
        QTest::newRow("NO") << "deleteMsgBox_deleteBtn" << false;
        QTest::newRow("YES") << "cancelBtn" << true;
        QTest::newRow("the question's close button") << "closeBtn" << true;
    }

    void requiredOfferExitQuestion()
    {
        QFETCH(QString, button);
        QFETCH(bool, quits);
        UpgradeForce10Dlg forced;
        // Shown and not run modally, so the question is the only dialog the answerer sees.
        forced.show();
        QString message;
        QWidget *questionParent = nullptr;
        Answers answers;
        // Text and parent are copied while the question is open, because it may no longer exist
        // once the click returns.
        answers.actions.insert(QStringLiteral("StdMessageBox"), [&](QDialog *box) {
            message = child<QLabel>(box, "msgText")->text();
            questionParent = box->parentWidget();
            QCOMPARE(child<QPushButton>(box, "deleteMsgBox_deleteBtn")->text(), QStringLiteral("NO"));
            QCOMPARE(child<QPushButton>(box, "cancelBtn")->text(), QStringLiteral("YES"));
            QVERIFY(ModalAnswer::pressButton(box, button));
        });
        // This call returns only after the question has been answered, since its modal run happens
        // inside the click.
        click(child<QPushButton>(&forced, "closeBtn"));

        QCOMPARE(answers.seen, QStringList({"StdMessageBox"}));
        QCOMPARE(message, QStringLiteral("Exit will close Songvane and stop update. \nAre you sure you want to exit?"));
        QCOMPARE(questionParent, &forced);
        // The count is 1 for the question's own close button as well: closing the question does
        // not mean staying.
        QCOMPARE(m_kills, quits ? 1 : 0);
        // The dialog goes only with the application.
        QVERIFY(forced.isVisible());
    }

    // The exit question of the required update, asked by the offer or by
    // the required installer window, opens on the screen over the window
    // that asks: centred over it where the screen's available area allows,
    // else pushed in from the edge that window lies near or beyond; while
    // that window is wholly on the screen, the question's centre lies
    // within it.
    void requiredExitQuestionOnTheScreen_data()
    {
        // Two askers in five places make ten rows.
        QTest::addColumn<bool>("installer"); // the installer window asks, not the offer
        QTest::addColumn<QString>("place");  // where the asking window lies
        for (const bool installer : {false, true}) {
            const char *asker = installer ? "installer window" : "offer";
            for (const char *place : {"middle", "left edge", "right edge", "off the left edge", "off the bottom right"})
                QTest::addRow("%s, %s", asker, place) << installer << QString::fromLatin1(place);
        }
    }

    void requiredExitQuestionOnTheScreen()
    {
        QFETCH(bool, installer);
        QFETCH(QString, place);
        std::unique_ptr<QDialog> asker;
        if (installer)
            asker.reset(new UpgradeProgressForce10Dlg);
        else
            asker.reset(new UpgradeForce10Dlg);
        // Shown before it is measured, so that size() is the final one when the places below are
        // computed.
        asker->show();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size = asker->size();
        // Starts in the middle, 30 pixels below the top: on an area 1920 wide a dialog of 500 gets
        // x = 710. The places to the left and right then change x alone.
        QPoint at = available.topLeft() + QPoint((available.width() - size.width()) / 2, 30);
        // QRect::right() is the last column inside, hence the + 1: with columns 0 to 1919 and a
        // width of 500 the right edge gives x = 1420 and ends at 1919. Off the left edge means x =
        // -290 for that width, which puts the dialog's centre 40 pixels outside. At the bottom
        // right about a third of each side remains on the screen.
        if (place == QLatin1String("left edge"))
            at.setX(available.left());
        else if (place == QLatin1String("right edge"))
            at.setX(available.right() + 1 - size.width());
        else if (place == QLatin1String("off the left edge"))
            at.setX(available.left() - size.width() / 2 - 40);
        else if (place == QLatin1String("off the bottom right"))
            at = available.bottomRight() - QPoint(size.width() / 3, size.height() / 3);
        asker->move(at);
        QRect question;
        // Set directly, without Answers, as only the geometry is of interest. It is read while the
        // question is open, and then "NO" is pressed so that the asking window stays where it is.
        ModalAnswer::setAnswerer([&](QDialog *box) {
            question = box->geometry();
            QVERIFY(ModalAnswer::pressButton(box, QStringLiteral("deleteMsgBox_deleteBtn")));
        });
        click(child<QPushButton>(asker.get(), "closeBtn"));

        // A default QRect is invalid, so this fails when no question was opened at all.
        QVERIFY(question.isValid());
        QVERIFY2(available.contains(question), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(question.x()).arg(question.y())
                                                              .arg(question.width()).arg(question.height())));
        // Taken from the asking window after the question, so it is the place the window really
        // has and not the one requested by move().
        const QPoint centre = asker->geometry().center();
        if (place == QLatin1String("middle")) {
            // One pixel of play: halving an odd difference between two sizes cannot give an exact
            // centre in whole pixels.
            QVERIFY(qAbs(question.center().x() - centre.x()) <= 1);
            QVERIFY(qAbs(question.center().y() - centre.y()) <= 1);
        } else if (place == QLatin1String("off the bottom right")) {
            // Pushed in along both axes, so the question sits flush in the corner of the available
            // area.
            QCOMPARE(question.right(), available.right());
            QCOMPARE(question.bottom(), available.bottom());
        } else if (place == QLatin1String("right edge")) {
            QCOMPARE(question.right(), available.right());
            QVERIFY(qAbs(question.center().y() - centre.y()) <= 1);
        } else {
            // Covers the left edge and off the left edge: both end flush with the same column,
            // while the height still follows the asking window.
            QCOMPARE(question.left(), available.left());
            QVERIFY(qAbs(question.center().y() - centre.y()) <= 1);
        }
        // The two "off" places are left out because there the centre of the question, pushed back
        // onto the screen, need not lie within the asking window.
        if (!place.startsWith(QLatin1String("off")))
            QVERIFY(asker->frameGeometry().contains(question.center()));
        QCOMPARE(m_kills, 0);
    }

    // "Update" runs the required installer window over the hidden offer;
    // an optional installer window goes first, and its download with it.
    void requiredOfferUpdate_data()
    {
        QTest::addColumn<bool>("optionalRunning");
        QTest::newRow("no optional installer window") << false;
        QTest::newRow("an optional installer window runs") << true;
    }

    void requiredOfferUpdate()
    {
        QFETCH(bool, optionalRunning);
        int optionalId = -1;
        if (optionalRunning) {
            // Not deleted by the test: pressing "Update" in the required offer is expected to
            // remove it.
            auto *optional = new UpgradeProgress10Dlg;
            optional->show();
            // Read now, because the window and its download object are gone by the time the id is
            // compared.
            optionalId = optional->installerDownload()->callbackId();
        }
        fake().clearCalls();
        QWidget *installerParent = nullptr;
        bool offerHidden = false;
        bool optionalGone = false;
        // This and the values around it are sampled while the required installer window is open.
        // Read after the run, they would mix in the cancel and other effects of that window's own
        // ending.
        QList<int> cancelledFirst;
        int downloadsStarted = 0;
        Answers answers;
        // The click opens the installer window inside the offer's own run, so the second action
        // below is executed while this one has not yet returned.
        answers.actions.insert(QStringLiteral("UpgradeForce10Dlg"), [](QDialog *dialog) {
            click(child<StdLabel>(dialog, "updateBtnLabel"));
        });
        answers.actions.insert(QStringLiteral("UpgradeProgressForce10Dlg"), [&](QDialog *installer) {
            installerParent = installer->parentWidget();
            // Needs a parent as well, so an installer window without one counts as a failure and
            // is not dereferenced.
            offerHidden = installerParent && !installerParent->isVisible();
            optionalGone = !UpgradeProgress10Dlg::Instance();
            for (const FakeQuarrioCall &call : fake().calls("cancelDownoad"))
                cancelledFirst << call.number(0);
            downloadsStarted = fake().count("downloadFile");
            // Ends the inner run so that control can return through the click to the offer.
            installer->reject();
        });
        UpgradeForce10Dlg forced;
        ModalAnswer::exec(&forced);

        QCOMPARE(answers.seen, QStringList({"UpgradeForce10Dlg", "UpgradeProgressForce10Dlg"}));
        QCOMPARE(installerParent, &forced);
        QVERIFY(offerHidden);
        QVERIFY(optionalGone);
        // With an optional window running, exactly its id was cancelled; without one, nothing was.
        // At this point the required window's own download must not appear here.
        QCOMPARE(cancelledFirst, optionalRunning ? QList<int>({optionalId}) : QList<int>());
        // Just the required window's download, as the optional one's start was cleared before the
        // offer was run.
        QCOMPARE(downloadsStarted, 1);
        QVERIFY(!Upgrade::isUpgrading());
        QCOMPARE(m_kills, 0);
    }

    // The failed dialog holds the upgrading flag while it exists; "OK" and
    // the cross end it.
    void failedDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("OK") << "okBtnLabel";
        QTest::newRow("cross") << "closeBtn";
    }

    void failedDialog()
    {
        QFETCH(QString, button);
        // Read inside the modal run and compared after it, so a wrong value fails the test itself
        // and not merely the callback.
        bool upgradingMeanwhile = false;
        Answers answers;
        answers.actions.insert(QStringLiteral("UpgradeFailed10Dlg"), [&](QDialog *dialog) {
            upgradingMeanwhile = Upgrade::isUpgrading();
            click(dialog->findChild<QWidget *>(button));
            QVERIFY(!dialog->isVisible());
        });
        {
            // The flag follows the object's lifetime, not its visibility: it is up before the
            // dialog is shown, and the end of this block, not the click, is what takes it down.
            UpgradeFailed10Dlg failed;
            QVERIFY(Upgrade::isUpgrading());
            ModalAnswer::exec(&failed);
        }
        QCOMPARE(answers.seen, QStringList({"UpgradeFailed10Dlg"}));
        QVERIFY(upgradingMeanwhile);
        QVERIFY(!Upgrade::isUpgrading());
    }

    // Without a partner page the link opens the configured download page in
    // the system browser; the dialog stays.
    void failedDialogLink()
    {
        // A precondition of the test: with a partner page configured, the link need not lead to
        // the address compared below.
        QVERIFY(!urlInfo.value(QStringLiteral("useOemSitePage")).toBool());
        UpgradeFailed10Dlg failed;
        failed.show();
        click(child<QPushButton>(&failed, "clickHereDownloadBtn"));
        QCOMPARE(m_desktop.pages, QList<QUrl>({QUrl(kDownloadPage)}));
        QVERIFY(failed.isVisible());
        // The link is drawn in the same accent colour blueButtons() looks for, here read from the
        // palette and not from pixels.
        QCOMPARE(child<QPushButton>(&failed, "clickHereDownloadBtn")->palette().color(QPalette::ButtonText),
                 QColor(28, 141, 252));
    }

    void failedDialogLinkTakesWebAddressesOnly_data() { TestSupport::outsideAddressRows(); }

    // The download page comes from the server's configuration: only a web
    // address reaches the desktop.
    void failedDialogLinkTakesWebAddressesOnly()
    {
        QFETCH(QString, address);
        QFETCH(bool, reaches);
        // Only the download page differs from the configuration of initTestCase(); the address of
        // each row takes its place.
        WidgetTestHelpers::setClientConfig(QJsonObject{{"upgradeJsonMac", kManifestAddress},
                                                       {"downloadFileUrlMac", kInstallerAddress},
                                                       {"downloadPageMac", address}});
        TestSupport::DesktopRecorder desktop;
        {
            // The block ends the dialog before the configuration is put back, so it lives wholly
            // under the changed address.
            UpgradeFailed10Dlg failed;
            failed.show();
            click(child<QPushButton>(&failed, "clickHereDownloadBtn"));
        }
        // Restored ahead of the comparison, because a failing QCOMPARE returns at once and would
        // leave later tests with this row's address.
        WidgetTestHelpers::setClientConfig(QJsonObject{{"upgradeJsonMac", kManifestAddress},
                                                       {"downloadFileUrlMac", kInstallerAddress},
                                                       {"downloadPageMac", kDownloadPage}});
        QCOMPARE(desktop.opened, reaches ? QList<QUrl>{QUrl(address)} : QList<QUrl>());
    }

    // Mode 0 starts a silent check and fills the bar by ten a step, up to
    // 100 after ten steps.
    void checkingStartsACheck()
    {
        Upgrade *upgrade = Upgrade::Instance();
        const int checks = upgrade->checkCount();
        UpgradeChecking checking(0);
        QCOMPARE(checking.mode(), 0);
        // The constructor itself starts the check; the dialog has not been shown at this point.
        QCOMPARE(upgrade->checkCount(), checks + 1);
        QVERIFY(!upgrade->lastCheckShown());
        // The checker has a dialog of its own, which has to stay hidden while this one presents
        // the progress.
        QVERIFY(!upgrade->checkDialog()->isVisible());
        QCOMPARE(fake().calls("downloadFile").last().text(0), kManifestAddress.toUtf8());

        auto *timer = checking.findChild<QTimer *>(QLatin1String(UpgradeChecking::kProgressTimerName));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        QVERIFY(!timer->isSingleShot());
        auto *bar = child<QProgressBar>(&checking, "progressBar");
        QCOMPARE(bar->value(), 0);
        QList<int> values;
        for (int i = 0; i < 12; ++i) {
            // The step is called by hand, which spares the test ten real seconds. Twelve calls go
            // two past the end to show that the bar stays at 100.
            checking.onTimeout();
            values << bar->value();
        }
        QCOMPARE(values, QList<int>({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100}));
    }

    // The first result ends the dialog: no update (also below the system
    // minimum) shows the up-to-date dialog with the application's own
    // version, a failure the failed dialog, both over the hidden checking
    // dialog, in its place.
    void checkingResult_data()
    {
        // The first column selects the signal to emit, the second names the class expected to
        // open. The last two rows differ in the signal's arguments but lead to the same dialog.
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("failed") << "failed" << "UpgradeFailed10Dlg";
        QTest::newRow("up to date") << "up to date" << "UpgradeLatestVersion";
        QTest::newRow("below the minimum") << "unsupported" << "UpgradeLatestVersion";
    }

    void checkingResult()
    {
        QFETCH(QString, result);
        QFETCH(QString, dialog);
        Upgrade *upgrade = Upgrade::Instance();
        // On the heap so that it can be deleted before the final look at the upgrading flag; the
        // guarded pointer also serves the callbacks below.
        QPointer<UpgradeChecking> checking = new UpgradeChecking(0);
        // An explicit place away from a default position, so that the later comparison of places
        // can tell the two apart.
        checking->move(300, 200);
        const QRect checkingArea = checking->geometry();
        QPoint resultCentre;
        QWidget *resultParent = nullptr;
        // Starts with the value that fails, so an action that never ran cannot pass for a hidden
        // dialog.
        bool checkingShownUnder = true;
        bool upgradingMeanwhile = false;
        QString heading;
        QString versionLine;
        Answers answers;
        // The results are emitted while the checking dialog is open, so the result dialog opens
        // before its run has ended.
        answers.actions.insert(QStringLiteral("UpgradeChecking"), [&](QDialog *) {
            if (result == QLatin1String("failed"))
                emit upgrade->sUpgrade404(28);
            else
                emit upgrade->sNotNeedUpgrade(result == QLatin1String("unsupported"),
                                              result == QLatin1String("unsupported") ? QStringLiteral("9.0.0")
                                                                                     : QString());
        });
        // Registered under the class the row expects. If another dialog opened, it would just be
        // rejected and show up in the comparison of seen.
        answers.actions.insert(dialog, [&](QDialog *shown) {
            resultParent = shown->parentWidget();
            resultCentre = shown->geometry().center();
            checkingShownUnder = checking && checking->isVisible();
            upgradingMeanwhile = Upgrade::isUpgrading();
            heading = child<QLabel>(shown, "label")->text();
            // Only the up-to-date dialog is expected to have this line; for the failed dialog the
            // lookup may give null, and the text stays empty.
            if (auto *line = child<QLabel>(shown, "versionLabel"))
                versionLine = line->text();
            // A second failure and a late result of another check.
            emit upgrade->sUpgrade404(28);
            // Both signals arrive while the first result is open. Another dialog opened by either
            // would add a name to seen and break the comparison of exactly two.
            emit upgrade->sNotNeedUpgrade(false, QString());
        });
        QSignalSpy finished(checking.data(), &QDialog::finished);
        ModalAnswer::exec(checking);

        QCOMPARE(answers.seen, QStringList({"UpgradeChecking", dialog}));
        QCOMPARE(resultParent, checking.data());
        // In the checking dialog's place, not where a window without a
        // place opens.
        QVERIFY2(checkingArea.contains(resultCentre),
                 qPrintable(QStringLiteral("%1,%2").arg(resultCentre.x()).arg(resultCentre.y())));
        QVERIFY(!checkingShownUnder);
        QVERIFY(!checking->isVisible());
        // Only the failed dialog raises the upgrading flag as part of its contract, so the flag is
        // checked in this branch alone.
        if (dialog == QLatin1String("UpgradeFailed10Dlg")) {
            QCOMPARE(heading, QStringLiteral("Update check failed"));
            QVERIFY(upgradingMeanwhile);
        } else {
            QCOMPARE(heading, QStringLiteral("You're up to date!"));
            // The row below the minimum passes "9.0.0" with its signal, yet the line must name the
            // running version.
            QCOMPARE(versionLine, QStringLiteral("You're on the latest version 3.2.1"));
        }
        // The result dialog is gone, the bar stands still.
        QVERIFY(checking->findChildren<QDialog *>().isEmpty());
        QVERIFY(!checking->findChild<QTimer *>(QLatin1String(UpgradeChecking::kProgressTimerName))->isActive());
        // Deleted before the flag is checked, so nothing of either dialog can still hold it.
        delete checking;
        QVERIFY(!Upgrade::isUpgrading());
    }

    // An offered update closes the dialog before the offer opens.
    void checkingClosesBeforeTheOffer()
    {
        Upgrade *upgrade = Upgrade::Instance();
        UpgradeChecking checking(0);
        // Starts as true, so the test also fails if sNeedUpgrade never reached the slot.
        bool shownAtTheOffer = true;
        // This slot stands in for the main window, which would open the offer on the same signal.
        // It notes whether the checking dialog was still visible at that moment.
        const QMetaObject::Connection offer = connect(upgrade, &Upgrade::sNeedUpgrade, this, [&] {
            shownAtTheOffer = checking.isVisible();
        });
        Answers answers;
        answers.actions.insert(QStringLiteral("UpgradeChecking"), [&](QDialog *dialog) {
            QVERIFY(dialog->isVisible());
            // The order of the two signals matters: the first closes the dialog, and the second
            // lets the offer open over a free window.
            emit upgrade->sCloseUpgradeCheck();
            emit upgrade->sNeedUpgrade();
        });
        ModalAnswer::exec(&checking);
        // The slot refers to local variables while the checker outlives this test, so the
        // connection has to go before the function returns.
        disconnect(offer);
        QCOMPARE(answers.seen, QStringList({"UpgradeChecking"}));
        QVERIFY(!shownAtTheOffer);
    }

    // Closed early, the dialog shows no later result, while the check goes
    // on in the checker.
    void checkingClosedEarly_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Cancel") << "cancelBtn";
        QTest::newRow("cross") << "closeBtn";
    }

    void checkingClosedEarly()
    {
        QFETCH(QString, button);
        Upgrade *upgrade = Upgrade::Instance();
        UpgradeChecking checking(0);
        // Remembered before the dialog is closed, since it identifies the one download that has to
        // survive the closing.
        const int id = lastCheckId();
        QVERIFY(id > 0);
        Answers answers;
        answers.actions.insert(QStringLiteral("UpgradeChecking"), [&](QDialog *dialog) {
            QVERIFY(ModalAnswer::pressButton(dialog, button));
        });
        ModalAnswer::exec(&checking);
        QCOMPARE(answers.seen, QStringList({"UpgradeChecking"}));
        QVERIFY(!checking.isVisible());
        QVERIFY(!checking.findChild<QTimer *>(QLatin1String(UpgradeChecking::kProgressTimerName))->isActive());

        // The check's download still runs; its failure reaches the checker.
        for (const FakeQuarrioCall &call : fake().calls("cancelDownoad"))
            QVERIFY(call.number(0) != id);
        // Connected only now, so it counts just the failure produced by the next line.
        QSignalSpy failures(upgrade, &Upgrade::sUpgrade404);
        // Reports the failure the way the library wrapper would, by call id. One signal from the
        // checker proves that it was still waiting for this very download.
        emit m_wrapper->sDownloadOperateState(id, 64);
        QCOMPARE(failures.count(), 1);
        emit upgrade->sNotNeedUpgrade(false, QString());
        // Still a single name, so neither the failure nor the late result opened a dialog after
        // the closing.
        QCOMPARE(answers.seen, QStringList({"UpgradeChecking"}));
        QVERIFY(!Upgrade::isUpgrading());
    }

    // Any other mode starts no check and shows no result; destroyed before
    // its 300 ms, nothing fires.
    void checkingInUpgradingMode()
    {
        Upgrade *upgrade = Upgrade::Instance();
        const int checks = upgrade->checkCount();
        Answers answers;
        {
            // In a block of its own, so this dialog is gone before the next part builds another
            // one.
            UpgradeChecking checking(1);
            QCOMPARE(checking.mode(), 1);
            QCOMPARE(upgrade->checkCount(), checks);
            QVERIFY(!checking.findChild<QTimer *>(QLatin1String(UpgradeChecking::kProgressTimerName))->isActive());
            checking.show();
            // The two signals that open a dialog in mode 0 must have no effect here.
            emit upgrade->sUpgrade404(28);
            emit upgrade->sNotNeedUpgrade(false, QString());
            QVERIFY(answers.seen.isEmpty());
        }
        auto *checking = new UpgradeChecking(1);
        // The timer belongs to the dialog, so deleting the dialog while it is still counting must
        // clear this pointer; a timer that survived could fire for an object that is gone.
        QPointer<QTimer> shot = checking->findChild<QTimer *>(QLatin1String(UpgradeChecking::kCloseTimerName));
        QVERIFY(shot);
        QVERIFY(shot->isActive());
        delete checking;
        QVERIFY(!shot);
        QCOMPARE(upgrade->checkCount(), checks);

        // Run modally, it ends by itself (its wait shortened).
        UpgradeChecking::setWaits(0, 1000);
        UpgradeChecking closing(1);
        // Replaces the callback of answers with one that does nothing. Answers would reject an
        // open dialog, and the result would then be the same as that of one closing by itself.
        ModalAnswer::setAnswerer([](QDialog *) {});
        // Should it not end by itself, the run ends with another code.
        QTimer::singleShot(5000, &closing, [&closing] { closing.done(42); });
        // Tells the two endings apart: closing by itself gives Rejected, which is 0, while the
        // fallback after five seconds gives 42. The fallback also keeps a broken dialog from
        // blocking the run.
        QCOMPARE(ModalAnswer::exec(&closing), int(QDialog::Rejected));
        QVERIFY(!closing.isVisible());
        QVERIFY(answers.seen.isEmpty());
        QCOMPARE(upgrade->checkCount(), checks);
    }

    // The fixed accent colour fills the blue buttons and the bar.
    void blueButtons_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("button");
        QTest::newRow("optional offer") << "Upgrade10Dlg" << "updateBtnLabel";
        QTest::newRow("required offer") << "UpgradeForce10Dlg" << "updateBtnLabel";
        QTest::newRow("failed") << "UpgradeFailed10Dlg" << "okBtnLabel";
        QTest::newRow("up to date") << "UpgradeLatestVersion" << "okBtn";
        // The bar is no button but shares the colour, so it is sampled in the same way.
        QTest::newRow("checking") << "UpgradeChecking" << "progressBar";
    }

    void blueButtons()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, button);
        // The classes have no common factory, so the name picks the constructor; an unknown name
        // would end up as the checking dialog.
        std::unique_ptr<QDialog> shown;
        if (dialog == QLatin1String("Upgrade10Dlg"))
            shown.reset(new Upgrade10Dlg);
        else if (dialog == QLatin1String("UpgradeForce10Dlg"))
            shown.reset(new UpgradeForce10Dlg);
        else if (dialog == QLatin1String("UpgradeFailed10Dlg"))
            shown.reset(new UpgradeFailed10Dlg);
        else if (dialog == QLatin1String("UpgradeLatestVersion"))
            shown.reset(new UpgradeLatestVersion);
        else
            shown.reset(new UpgradeChecking(1));
        // An empty bar would show its background at the sampled point. Filled to 100, the middle
        // is covered by the accent colour; dialogs without a bar skip this.
        if (auto *bar = shown->findChild<QProgressBar *>())
            bar->setValue(100);
        shown->show();
        QVERIFY(shown->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(shown->testAttribute(Qt::WA_TranslucentBackground));
        QWidget *widget = shown->findChild<QWidget *>(button);
        QVERIFY(widget);
        // The sample lies at half the width and at most 8 pixels down: a button 32 high is read at
        // row 8, above its caption, and a bar 6 high at row 3, its middle.
        const QImage image = widget->grab().toImage();
        // Above the text of a button, in the middle of the bar.
        QCOMPARE(image.pixelColor(image.width() / 2, qMin(8, image.height() / 2)).rgb(), QColor(28, 141, 252).rgb());
    }

    // A drag with the left button moves each dialog by the cursor's way.
    void dragging_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char *name :
             {"Upgrade10Dlg", "UpgradeForce10Dlg", "UpgradeFailed10Dlg", "UpgradeLatestVersion", "UpgradeChecking"})
            QTest::newRow(name) << name;
    }

    void dragging()
    {
        QFETCH(QString, dialog);
        std::unique_ptr<QDialog> shown;
        if (dialog == QLatin1String("Upgrade10Dlg"))
            shown.reset(new Upgrade10Dlg);
        else if (dialog == QLatin1String("UpgradeForce10Dlg"))
            shown.reset(new UpgradeForce10Dlg);
        else if (dialog == QLatin1String("UpgradeFailed10Dlg"))
            shown.reset(new UpgradeFailed10Dlg);
        else if (dialog == QLatin1String("UpgradeLatestVersion"))
            shown.reset(new UpgradeLatestVersion);
        else
            shown.reset(new UpgradeChecking(1));
        // Away from the screen's corner, so the drag has room in both directions.
        shown->move(100, 100);
        shown->show();
        // Read back after showing, because the window system may have placed the window elsewhere;
        // the comparisons are relative to this point.
        const QPoint start = shown->pos();
        const QPoint local(5, 5);
        // The events carry their own global positions, so the drag does not depend on where the
        // real cursor is. From a start at (100, 100) the press is at (105, 105) and the move goes
        // to (135, 125), which takes the window to (130, 120).
        const QPoint global = start + local;
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(shown.get(), &press);
        // A move is caused by no button, so the fourth argument is empty, while the fifth says
        // that the left one is held. The window has to look at the held buttons to see a drag.
        QMouseEvent move(QEvent::MouseMove, local, global + QPoint(30, 20), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(shown.get(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global + QPoint(30, 20), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(shown.get(), &release);
        QCOMPARE(shown->pos(), start + QPoint(30, 20));
        // Once the button is released the cursor moves on with none held. A drag that did not end
        // would carry the window along.
        QMouseEvent after(QEvent::MouseMove, local, global + QPoint(90, 90), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(shown.get(), &after);
        QCOMPARE(shown->pos(), start + QPoint(30, 20));
    }

    // Texts translate in the context of each dialog's class.
    void textsInTheirOwnContext_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("text");
        // The version sentence is the one text that needs a setter call, so the test gives this
        // dialog its version while the translator is installed.
        QTest::newRow("optional offer") << "Upgrade10Dlg" << "versionText"
                                        << "[tr] A new version 3.2.2 is available. Would you like to update now?";
        QTest::newRow("required offer") << "UpgradeForce10Dlg" << "label" << "[tr] Update Required";
        QTest::newRow("failed") << "UpgradeFailed10Dlg" << "clickHereDownloadBtn" << "[tr] Click here to download >";
        QTest::newRow("up to date") << "UpgradeLatestVersion" << "versionLabel"
                                    << "[tr] You're on the latest version 3.2.1";
        QTest::newRow("checking") << "UpgradeChecking" << "label" << "[tr] Checking for updates...";
    }

    void textsInTheirOwnContext()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, objectName);
        QFETCH(QString, text);
        // A named variable, because the translator is handed a raw pointer into it and the bytes
        // have to outlive that use.
        const QByteArray context = dialog.toLatin1();
        WidgetTestHelpers::MarkingTranslator marking(context.constData());
        // Installed before the dialog is built, since its texts are fetched while it is being
        // constructed and set up.
        QCoreApplication::installTranslator(&marking);
        std::unique_ptr<QDialog> shown;
        if (dialog == QLatin1String("Upgrade10Dlg")) {
            auto *offer = new Upgrade10Dlg;
            offer->setVersion(QStringLiteral("3.2.2"));
            shown.reset(offer);
        } else if (dialog == QLatin1String("UpgradeForce10Dlg")) {
            shown.reset(new UpgradeForce10Dlg);
        } else if (dialog == QLatin1String("UpgradeFailed10Dlg")) {
            shown.reset(new UpgradeFailed10Dlg);
        } else if (dialog == QLatin1String("UpgradeLatestVersion")) {
            shown.reset(new UpgradeLatestVersion);
        } else {
            shown.reset(new UpgradeChecking(1));
        }
        // Removed as soon as the dialog exists, and before the checks that may return early,
        // because the translator is a local object and its marks must not spread to other tests.
        QCoreApplication::removeTranslator(&marking);
        QWidget *widget = shown->findChild<QWidget *>(objectName);
        QVERIFY(widget);
        QString shownText;
        // The objects named in the table are of three kinds, and each gives its text through a
        // different call. A widget of another kind leaves the text empty and fails the comparison.
        if (auto *label = qobject_cast<QLabel *>(widget))
            shownText = label->text();
        else if (auto *view = qobject_cast<QTextBrowser *>(widget))
            shownText = view->toPlainText();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            shownText = button->text();
        QCOMPARE(shownText, text);
        // The marker covers a single context, so a title translated in the context of a base or
        // neighbouring class would come without it.
        QVERIFY(shown->windowTitle().startsWith(QLatin1String("[tr] ")));
    }
};

// The generated moc code is included by hand below, because the Q_OBJECT classes are declared in
// this source and not in a header; without it their signals and slots would not link.
SONGVANE_TEST_MAIN(TestUpgradeDialogs)
#include "tst_upgradedialogs.moc"
