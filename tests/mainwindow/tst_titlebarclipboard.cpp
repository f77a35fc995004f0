// The title bar's clipboard watch, its paste-link button and its search box.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "downloads/PasteUrlDialog.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MainTitleWd.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/IconRedPointButton.h"
#include "widgets/ModalAnswer.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kSupported = QStringLiteral("https://supported.example/watch/1");
const QString kOther = QStringLiteral("https://other.example/a");

void setClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

// What one paste-link dialog was given, seen while it ran.
struct SeenDialog
{
    QString urls;
    QPoint animationStart;
    QRect geometry;
};

} // namespace

// Each test runs the clipboard watch by hand, one look for each timeOut() call, and then reads
// m_dialogs and badgeShown() for what came of it.
class TestTitleBarClipboard : public QObject
{
    Q_OBJECT

private:
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    std::unique_ptr<Quarrioutil> m_wrapper;
    // Owns m_host as its child, and m_bar is made on m_host. Once this is reset, both raw pointers
    // are stale until makeBar() runs again.
    std::unique_ptr<QWidget> m_window;
    QWidget *m_host = nullptr;
    MainTitleWd *m_bar = nullptr;
    QList<SeenDialog> m_dialogs;
    // Called by the answerer while a paste dialog is open, after the dialog is recorded and before
    // it is rejected. Empty means nothing extra happens.
    std::function<void(PasteUrlDialog *)> m_duringDialog;

    QWidget *badge() const
    {
        // The badge is the button's only child widget.
        return m_bar->findChild<IconRedPointButton *>(QStringLiteral("title_pasteBtn"))->findChild<QWidget *>();
    }
    // isHidden() tells the badge's own state. isVisible() would be false whatever that state is,
    // because the window around it is not shown.
    bool badgeShown() const { return badge() && !badge()->isHidden(); }
    QLineEdit *box() const { return m_bar->findChild<QLineEdit *>(QStringLiteral("title_searchedit")); }
    // The events are not cleared between tests, so a test takes the count first and compares with
    // that count plus one.
    int eventCount(const QString &name) const { return analyticsEvents().count(name); }

    // What the clipboard holds at this moment matters, since a link already there is not offered
    // later. init() therefore calls this after emptying the clipboard.
    void makeBar()
    {
        m_window.reset(new QWidget);
        m_host = new QWidget(m_window.get());
        m_host->resize(1260, 724);
        m_bar = new MainTitleWd(m_host);
        // The host's middle over the screen's, so that the paste dialog
        // fits across the screen.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // With an available area 1920 pixels wide from 0, center().x() is 959 and the window goes
        // to x 329. The host's middle, 630 pixels in, then lies at 959.
        m_window->move(available.center().x() - 1260 / 2, available.top());
    }

    // Where the paste button places its dialog: centred across the host,
    // 315 pixels below the host's top, within the screen's available area.
    // Taller than the test screen, the dialog's top lies at that area's top.
    bool placedOverTheHost(const QRect &geometry) const
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const int centre = m_host->mapToGlobal(QPoint(m_host->width() / 2, 0)).x();
        // One pixel of difference is allowed because QRect::center() rounds down: a dialog 600
        // wide centred on 630 spans 330 to 929 and reports 629. The height condition makes this
        // hold only on a screen shorter than the dialog.
        const bool placed = geometry.height() > available.height() && qAbs(geometry.center().x() - centre) <= 1
            && geometry.top() == available.top();
        // A failed QVERIFY on this result shows no coordinates, so they are printed here.
        if (!placed)
            qWarning() << "paste dialog at" << geometry << "host's middle at" << centre;
        return placed;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        // The fake's table goes in before the wrapper is made, and cleanupTestCase() takes it out
        // after the wrapper is gone, so the wrapper exists only while the fake is in place.
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_wrapper = std::make_unique<Quarrioutil>();
    }

    void cleanupTestCase()
    {
        m_wrapper.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        // Tests compare the fake's call counts with fixed numbers, which relies on this reset
        // before each of them.
        fake.reset();
        fake.setHandler("isUrlInSupportedSites", [](const FakeQuarrioCall &call) {
            return call.text(0).startsWith("https://supported.example") ? 1 : 0;
        });
        // Config is one object for the whole process, so a test that turned automatic popups off
        // would otherwise pass that on to the next.
        Config::Instance()->setPasteUrlNoAutoClipboard(false);
        setClipboard(QString());
        m_dialogs.clear();
        m_duringDialog = nullptr;
        // Rejects whatever modal dialog it is handed, so that the call which opened it can return.
        // What the tests need is copied out first, since the dialog may be gone by the time they
        // look.
        ModalAnswer::setAnswerer([this](QDialog *modal) {
            if (auto *dialog = qobject_cast<PasteUrlDialog *>(modal)) {
                m_dialogs << SeenDialog{dialog->urls(), dialog->animationStartPos(), dialog->geometry()};
                if (m_duringDialog)
                    m_duringDialog(dialog);
            }
            modal->reject();
        });
        makeBar();
    }

    void cleanup()
    {
        // Qt Test runs cleanup() after a failed test too, so the answerer, which captures this
        // object, is removed either way, and before the window goes.
        ModalAnswer::setAnswerer(nullptr);
        m_window.reset();
    }

    void linkAtStartIsNeverOffered()
    {
        // init() made its bar over an empty clipboard. It is dropped so that the next bar finds
        // the link already there. Automatic popups are allowed here, so the setting is not what
        // keeps m_dialogs empty.
        m_window.reset();
        setClipboard(kSupported);
        makeBar();
        m_bar->timeOut();
        m_bar->timeOut();
        QVERIFY(m_dialogs.isEmpty());
        QVERIFY(!badgeShown());
    }

    void supportedLinkOpensOneDialog()
    {
        const int popups = eventCount(QStringLiteral("paste_url_popup_1"));
        // One supported link among other words is enough to open the dialog, which is given the
        // whole text rather than the links picked out of it.
        const QString text = QStringLiteral("see %1 and %2").arg(kSupported, kOther);
        setClipboard(text);
        m_bar->timeOut();
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().urls, text);
        // Placed where the paste button places it, not centred on the
        // title bar's box (its top then lies above the screen).
        QVERIFY(placedOverTheHost(m_dialogs.first().geometry));
        QCOMPARE(eventCount(QStringLiteral("paste_url_popup_1")), popups + 1);
        // A flag left true after the dialog closed would keep later looks quiet, as
        // openDialogKeepsTheWatchQuiet() shows.
        QVERIFY(!PasteUrlDialog::_bOpen);

        // The clipboard has not changed since the last look, so no second dialog opens.
        m_bar->timeOut();
        QCOMPARE(m_dialogs.size(), 1);

        // The same links again, in another order, with repeats and other
        // separators.
        setClipboard(QStringLiteral("%2, %1 | %1\n%2").arg(kSupported, kOther));
        m_bar->timeOut();
        QCOMPARE(m_dialogs.size(), 1);
    }

    void unsupportedLinksOpenNothing()
    {
        setClipboard(QStringLiteral("%1 https://other.example/b").arg(kOther));
        m_bar->timeOut();
        QVERIFY(m_dialogs.isEmpty());
        QVERIFY(!badgeShown());
        // One question for each of the two links: the first being refused does not stop the second
        // from being asked about.
        QCOMPARE(fake.count("isUrlInSupportedSites"), 2);

        // An unchanged clipboard is not asked about again; a new text is.
        m_bar->timeOut();
        m_bar->timeOut();
        QCOMPARE(fake.count("isUrlInSupportedSites"), 2);
        // The text starts with a link refused before, yet the supported one behind it is still
        // found.
        setClipboard(QStringLiteral("%1 %2").arg(kOther, kSupported));
        m_bar->timeOut();
        QCOMPARE(m_dialogs.size(), 1);
    }

    void clipboardWithoutText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("image") << "image/png";
        QTest::newRow("HTML") << "text/html";
    }

    // The HTML row carries a supported link in its markup but has no plain text format, so it also
    // shows that links are not taken from markup.
    void clipboardWithoutText()
    {
        QFETCH(QString, format);
        auto *data = new QMimeData;
        if (format == QLatin1String("text/html"))
            data->setHtml(QStringLiteral("<a href=\"%1\">x</a>").arg(kSupported));
        else
            data->setImageData(QImage(4, 4, QImage::Format_ARGB32));
        // The clipboard takes ownership of the data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        m_bar->timeOut();
        QVERIFY(m_dialogs.isEmpty());
        QVERIFY(!badgeShown());
    }

    void noAutoPopupShowsTheBadgeOnly()
    {
        Config::Instance()->setPasteUrlNoAutoClipboard(true);
        setClipboard(kSupported);
        // Several looks at the same link must leave the badge shown and in place, neither toggled
        // off nor moved.
        for (int i = 0; i < 3; ++i) {
            m_bar->timeOut();
            QVERIFY(badgeShown());
            QCOMPARE(badge()->geometry().size(), QSize(8, 8));
            QCOMPARE(badge()->y(), 4);
        }
        QVERIFY(m_dialogs.isEmpty());
        setClipboard(QString());
        m_bar->timeOut();
        QVERIFY(!badgeShown());
    }

    void openDialogKeepsTheWatchQuiet()
    {
        Config::Instance()->setPasteUrlNoAutoClipboard(true);
        setClipboard(kSupported);
        m_bar->timeOut();
        QVERIFY(badgeShown());
        // Constructing the dialog is enough to set _bOpen. It is never run, so the answerer does
        // not see it and m_dialogs stays empty unless the watch opens another.
        PasteUrlDialog *dialog = new PasteUrlDialog(nullptr);
        QVERIFY(PasteUrlDialog::_bOpen);
        // With popups allowed again, the setting can no longer be the reason that no dialog
        // appears.
        Config::Instance()->setPasteUrlNoAutoClipboard(false);
        m_bar->timeOut();
        QVERIFY(!badgeShown());
        QVERIFY(m_dialogs.isEmpty());
        delete dialog;
    }

    void linkCopiedWhileOpenIsNotOfferedAfter()
    {
        const QString later = QStringLiteral("https://supported.example/watch/2");
        // The clipboard changes while the first dialog is still open. The look after it closes
        // finds a supported link that was never offered, and must still open nothing.
        m_duringDialog = [&](PasteUrlDialog *) { setClipboard(later); };
        setClipboard(kSupported);
        m_bar->timeOut();
        QCOMPARE(m_dialogs.size(), 1);
        m_duringDialog = nullptr;
        m_bar->timeOut();
        QCOMPARE(m_dialogs.size(), 1);
    }

    // The bar passes on the settings request of a dialog opened by its button, as pasteButton()
    // checks, but not that of a dialog opened by the watch.
    void watchDialogSettingsGoNowhere()
    {
        QSignalSpy settings(m_bar, &MainTitleWd::sShowSettingPage);
        m_duringDialog = [](PasteUrlDialog *dialog) { emit dialog->sShowSettingPage(); };
        setClipboard(kSupported);
        m_bar->timeOut();
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(settings.count(), 0);
    }

    void pasteButton_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("given");
        // The button does not ask for a supported site: this link is one the fake would refuse,
        // and it is still given. What counts is that the text starts with the link, so the next
        // row gives nothing.
        QTest::newRow("a link") << "https://x" << "https://x";
        QTest::newRow("words before the link") << "see https://x" << "";
        QTest::newRow("empty") << "" << "";
    }

    void pasteButton()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, given);
        // Turning automatic popups off must not affect the button, which opens its dialog even for
        // an empty clipboard.
        Config::Instance()->setPasteUrlNoAutoClipboard(true);
        const int clicks = eventCount(QStringLiteral("paste_url_button"));
        QSignalSpy settings(m_bar, &MainTitleWd::sShowSettingPage);
        m_duringDialog = [](PasteUrlDialog *dialog) { emit dialog->sShowSettingPage(); };
        setClipboard(clipboard);
        m_bar->onPasteAndQuery();
        QCOMPARE(eventCount(QStringLiteral("paste_url_button")), clicks + 1);
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().urls, given);
        QCOMPARE(settings.count(), 1);
        QWidget *button = m_bar->findChild<QWidget *>(QStringLiteral("title_pasteBtn"));
        QCOMPARE(m_dialogs.first().animationStart, button->mapToGlobal(QPoint(50, 15)));
        QVERIFY(placedOverTheHost(m_dialogs.first().geometry));
    }

    void pasteDialogStaysOnTheScreen_data()
    {
        QTest::addColumn<QString>("place"); // where the host lies
        QTest::newRow("off the left edge") << "off the left edge";
        QTest::newRow("off the bottom right") << "off the bottom right";
    }

    // With the host partly off the screen, the paste dialog lies across the
    // screen's available area against the edge the host lies beyond, its
    // top-left corner (and its close button) on the screen.
    void pasteDialogStaysOnTheScreen()
    {
        QFETCH(QString, place);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // On the left, the 1260 pixel wide host starts 730 pixels before the edge, so its middle
        // lies 100 pixels outside. At the bottom right, its middle lies 330 pixels past the edge.
        // Centring alone would thus put the dialog partly off the screen in both cases.
        if (place == QLatin1String("off the left edge"))
            m_window->move(available.left() - m_host->width() / 2 - 100, available.top() + 20);
        else
            m_window->move(available.bottomRight() - QPoint(300, 200));
        Config::Instance()->setPasteUrlNoAutoClipboard(true);
        m_bar->onPasteAndQuery();
        QCOMPARE(m_dialogs.size(), 1);
        const QRect shown = m_dialogs.first().geometry;
        const QString where = QStringLiteral("%1,%2 %3x%4")
                                  .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height());
        // The bottom edge is not checked, because the dialog may be taller than the screen.
        QVERIFY2(available.contains(shown.topLeft()), qPrintable(where));
        QVERIFY2(shown.left() >= available.left() && shown.right() <= available.right(), qPrintable(where));
        if (place == QLatin1String("off the left edge"))
            QCOMPARE(shown.left(), available.left());
        else
            QCOMPARE(shown.right(), available.right());
    }

    void searchBoxReturn()
    {
        QSignalSpy search(m_bar, &MainTitleWd::searchKeyword);
        const int typed = eventCount(QStringLiteral("search_keywords"));
        const int header = eventCount(QStringLiteral("search_header"));
        // Blanks at both ends are dropped and the run of three inside becomes one, giving "a b".
        box()->setText(QStringLiteral("  a   b  "));
        m_bar->onSearchEditReturnPressed();
        QCOMPARE(search.count(), 1);
        QCOMPARE(search.first().first().toString(), QStringLiteral("a b"));
        QCOMPARE(eventCount(QStringLiteral("search_keywords")), typed + 1);
        QCOMPARE(eventCount(QStringLiteral("search_header")), header + 1);

        m_bar->onSearchEditFocused();
        QCOMPARE(box()->width(), 420);
        // Blanks alone start no search and count no event, but return still shrinks the box from
        // its focused width of 420 to 240.
        box()->setText(QStringLiteral("   "));
        m_bar->onSearchEditReturnPressed();
        QCOMPARE(search.count(), 1);
        QCOMPARE(eventCount(QStringLiteral("search_header")), header + 1);
        QCOMPARE(box()->width(), 240);
    }

    void searchBoxTyping()
    {
        QSignalSpy associate(m_bar, &MainTitleWd::showAssociate);
        // Two blanks are not an empty keyword: the library is asked for suggestions, though the
        // clear button stays hidden. The empty keyword below asks nothing and tells the list to
        // hide.
        m_bar->onSearchKeyword(QStringLiteral("  "));
        QCOMPARE(fake.count("associate"), 1);
        QVERIFY(m_bar->findChild<QWidget *>(QStringLiteral("title_clearbtn"))->isHidden());
        m_bar->onSearchKeyword(QString());
        QCOMPARE(associate.count(), 1);
        QCOMPARE(associate.first().first().toBool(), false);
        QCOMPARE(fake.count("associate"), 1);
        m_bar->onSearchEditFocused();
        QCOMPARE(fake.count("associateHistory"), 1);
    }

    void otherSearchShowsLinkFromItsStart()
    {
        // Too long for the box. QLineEdit::setText() leaves the cursor at the end, which would
        // show the link's tail, so the position is checked to be 0.
        const QString link = QStringLiteral("https://supported.example/") + QString(300, QLatin1Char('x'));
        m_bar->onOtherSearchTextChanged(link);
        QCOMPARE(box()->text(), link);
        QCOMPARE(box()->cursorPosition(), 0);
    }

    void playlistUrlIsSearchedBeforeItIsShown()
    {
        QString boxAtEmit;
        // Sender and receiver share a thread, so the lambda runs inside the emit and sees the box
        // as it is at that moment. If the signal never came, boxAtEmit would stay null and fail
        // against "old".
        connect(m_bar, &MainTitleWd::searchKeyword, this, [&]() { boxAtEmit = box()->text(); });
        box()->setText(QStringLiteral("old"));
        m_bar->onSearchPlaylistUrl(kSupported);
        QCOMPARE(boxAtEmit, QStringLiteral("old"));
        QCOMPARE(box()->text(), kSupported);
    }
};

SONGVANE_TEST_MAIN(TestTitleBarClipboard)
#include "tst_titlebarclipboard.moc"
