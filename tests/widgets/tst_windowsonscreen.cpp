// The application's windows as a user meets them on a plain X11 desktop
// (SONGVANE_TEST_NEEDS_DISPLAY: Xvfb, with a window manager of the test's
// own and no compositing manager): each shown as the application shows it,
// then the screen is read back. The screen must show the window as the
// window draws itself, where the window is (no black frame, nothing drawn
// beside the place that takes the clicks), every button must take a press
// the X server delivers where the button is drawn, and a question opens over
// the window it asks about. The update check is asked for as a user asks for
// it, from the real main window's menus, with the development server's update
// manifest behind it.
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "account/LoginWindow.h"
#include "data/Database.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "mainwindow/MainWindow.h"
#include "settings/SettingDialog.h"
#include "settings/Upgrade10Dlg.h"
#include "settings/CheckUpdateDlg.h"
#include "settings/UpgradeFailed10Dlg.h"
#include "settings/UpgradeForce10Dlg.h"
#include "settings/Upgrade.h"
#include "settings/UpgradeLatestVersion.h"
#include "settings/UpgradeProgressForce10Dlg.h"
#include "tests/support/ScreenBackdrop.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/XServerInput.h"
#include "tools/devserver/DevServerRoutes.h"
#include "tools/devserver/UpdateManifestRoute.h"
#include "widgets/CloseTipDialog.h"
#include "widgets/DialogPlacement.h"
#include "widgets/FolderChooser.h"
#include "widgets/ModalAnswer.h"
#include "widgets/BubbleTipsWidget.h"
#include "widgets/StdIconDropdown.h"
#include "widgets/StdLabel.h"
#include "widgets/StdMessageBox.h"
#include "widgets/WindowShadow.h"
#include "workspace/AddFileMenu.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/VolumeWd.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(DevServerOptions::UpdateManifest)

namespace {
const QColor kBackdrop = kScreenBackdrop;
// A wait ends sooner when its event comes: a minute for a loaded machine.
const int kWaitMs = 60000;

bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 40 && qAbs(qGreen(a) - qGreen(b)) <= 40 && qAbs(qBlue(a) - qBlue(b)) <= 40;
}

// The window's rectangle on the desktop (QWidget's own: a dialog may hide
// frameGeometry() with its card's). A frameless window is its frame: the
// frame margins Qt reads from the window manager's frame may be those of a
// frame not yet sized (1x1) for as long as the window is up.
QRect windowArea(const QWidget *window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return window->geometry();
    return static_cast<const QWidget *>(window)->QWidget::frameGeometry();
}

QImage screenOf(const QRect &area)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether the screen shows `window` as the window draws itself, at its
// place: no black pixel in its rectangle that it does not draw black, and
// (nearly) every pixel its own. A window drawn away from where it is, or a
// margin the X server fills black, fails both. `why` says what was seen.
bool showsItself(QWidget *window, QString *why)
{
    const QRect area = windowArea(window);
    const QImage shown = screenOf(area);
    const QImage own = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != own.size()) {
        *why = QStringLiteral("window at %1,%2: screen %3x%4, window %5x%6")
                   .arg(area.x())
                   .arg(area.y())
                   .arg(shown.width())
                   .arg(shown.height())
                   .arg(own.width())
                   .arg(own.height());
        return false;
    }
    int black = 0;
    int other = 0;
    QPoint firstBlack(-1, -1);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb s = shown.pixel(x, y);
            const QRgb o = own.pixel(x, y);
            if (isBlack(s) && !isBlack(o)) {
                if (!black)
                    firstBlack = QPoint(x, y);
                ++black;
            }
            if (!near(s, o))
                ++other;
        }
    }
    // A caret that blinks, a hover that changed: a few pixels at most.
    const int allowed = shown.width() * shown.height() / 100;
    *why = QStringLiteral("%1 at %2,%3 %4x%5: %6 black pixels the window does not draw (first at %7,%8), "
                          "%9 pixels not its own")
               .arg(QString::fromLatin1(window->metaObject()->className()))
               .arg(area.x())
               .arg(area.y())
               .arg(area.width())
               .arg(area.height())
               .arg(black)
               .arg(firstBlack.x())
               .arg(firstBlack.y())
               .arg(other);
    return black == 0 && other <= allowed;
}

// Whether `window` is its card alone: the pixels it draws other than its
// own background reach each of its four sides (a margin left where a
// shadow was is a band of background).
bool isItsCard(QWidget *window, QString *why)
{
    const QImage own = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = window->palette().color(QPalette::Window).rgb() | 0xff000000;
    QRect drawn;
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
            if (own.pixel(x, y) != background)
                drawn |= QRect(x, y, 1, 1);
        }
    }
    *why = QStringLiteral("%1 %2x%3 draws its card at %4,%5 %6x%7")
               .arg(QString::fromLatin1(window->metaObject()->className()))
               .arg(own.width())
               .arg(own.height())
               .arg(drawn.x())
               .arg(drawn.y())
               .arg(drawn.width())
               .arg(drawn.height());
    return drawn == own.rect();
}

// Waits until the screen shows the window as it draws itself.
bool waitShown(QWidget *window)
{
    if (!QTest::qWaitForWindowExposed(window, kWaitMs))
        return false;
    QString why;
    QElapsedTimer clock;
    clock.start();
    while (!showsItself(window, &why)) {
        if (clock.elapsed() > kWaitMs) {
            qWarning().noquote() << why;
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

// Counts the presses and releases a widget gets, and keeps them from it:
// the press is seen to land, and nothing is clicked.
class PressCount : public QObject
{
public:
    explicit PressCount(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    ~PressCount() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    int presses = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A press soon after another at the same place comes as a double
        // click (in a pop-up, as that alone).
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            ++presses;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            ++releases;
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};

QPoint centreOf(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// The pointer over the middle of `widget` (of its `part`, in its own
// coordinates, when given), its window on top there.
bool pointAt(const QWidget *widget, const QRect &part = QRect())
{
    xserver::movePointer(part.isNull() ? centreOf(widget) : widget->mapToGlobal(part.center()));
    QElapsedTimer clock;
    clock.start();
    while (!xserver::isUnderPointer(widget->window()->winId())) {
        if (clock.elapsed() > kWaitMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// A click by the X server in the middle of `widget` (of its `part`) where
// it is drawn.
void clickOn(const QWidget *widget, const QRect &part = QRect())
{
    QVERIFY2(pointAt(widget, part), qPrintable(widget->objectName()));
    xserver::leftButton(true);
    xserver::leftButton(false);
}

// The action of `widget` (a menu or a menu bar) that reads `text`.
QAction *actionNamed(const QWidget *widget, const QString &text)
{
    for (QAction *action : widget->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A click where the menu `menu` (shown) draws its entry `text`.
void clickEntry(QMenu *menu, const QString &text)
{
    QAction *entry = actionNamed(menu, text);
    QVERIFY2(entry, qPrintable(text));
    clickOn(menu, menu->actionGeometry(entry));
}

// What a user can press in `window`: its shown buttons and clickable labels.
QList<QWidget *> pressables(QWidget *window)
{
    QList<QWidget *> found;
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (!child->isVisible() || !child->isEnabled() || child->window() != window || child->size().isEmpty())
            continue;
        if (qobject_cast<QAbstractButton *>(child) || qobject_cast<StdLabel *>(child))
            found.append(child);
    }
    return found;
}

// Presses every pressable of the window where it is drawn, through the X
// server, and checks that the press reached it (kept from it: a button
// that acts on its press would end the window).
void pressEachButton(QWidget *window)
{
    const QList<QWidget *> all = pressables(window);
    QVERIFY2(!all.isEmpty(), window->metaObject()->className());
    for (QWidget *widget : all) {
        PressCount count(widget);
        QVERIFY2(pointAt(widget), qPrintable(widget->objectName()));
        xserver::leftButton(true);
        QTRY_VERIFY2_WITH_TIMEOUT(count.presses >= 1, qPrintable(widget->objectName()), kWaitMs);
        xserver::leftButton(false);
        QTRY_VERIFY2_WITH_TIMEOUT(count.releases == 1, qPrintable(widget->objectName()), kWaitMs);
        QVERIFY2(window->isVisible(), qPrintable(widget->objectName()));
    }
}

// What each modal dialog to come does once shown, the next first.
std::deque<std::function<void(QDialog *)>> &whenShown()
{
    static std::deque<std::function<void(QDialog *)>> queue;
    return queue;
}

// The answerer of every modal dialog: the next of whenShown(); a dialog it
// left open (a failed check), or one no check waits for, is closed, so that
// the test goes on.
void answerShown(QDialog *shown)
{
    if (whenShown().empty()) {
        shown->done(QDialog::Rejected);
        return;
    }
    const std::function<void(QDialog *)> work = std::move(whenShown().front());
    whenShown().pop_front();
    work(shown);
    if (shown->isVisible())
        shown->done(QDialog::Rejected);
}

// Runs `dialog` as the application runs its questions, calling `whileUp`
// once it is shown.
int runShown(QDialog *dialog, std::function<void(QDialog *)> whileUp)
{
    whenShown().push_back(std::move(whileUp));
    const int result = ModalAnswer::exec(dialog);
    whenShown().clear();
    return result;
}

// The first shown top-level menu that has an entry `text`.
QMenu *shownMenuWith(const QString &text)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<QMenu *>(widget);
        if (menu && menu->isVisible() && actionNamed(menu, text))
            return menu;
    }
    return nullptr;
}

QWidget *shownTopLevel(const char *className)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits(className))
            return widget;
    }
    return nullptr;
}

// The development server's routes, their update manifest as `manifest`
// says, answering for every server of the application once started; the
// update checker waits for the manifest as long as a busy machine needs.
// The build's servers and waits come back when it goes.
struct UpdateServer
{
    DevServerOptions options;
    TestHttpServer server;

    explicit UpdateServer(DevServerOptions::UpdateManifest manifest)
    {
        options.updateManifest = manifest;
        installDevServerRoutes(server, options);
    }
    ~UpdateServer()
    {
        Upgrade::setWaits(10000, 1000);
        LRCUrlConfig::Instance()->resetForTest();
        Endpoints::reset();
    }
    // Listens, and the client configuration (which names the manifest) is
    // read from it.
    bool start()
    {
        if (!server.listen(true))
            return false;
        Endpoints::setAllOrigins(server.url());
        Upgrade::setWaits(2 * kWaitMs, 0);
        LRCUrlConfig::Instance()->resetForTest();
        return LRCUrlConfig::Instance()->getUrlConfig();
    }
};
} // namespace

class TestWindowsOnScreen : public QObject
{
    Q_OBJECT

private:
    QProcess m_windowManager;
    std::unique_ptr<QWidget> m_backdrop;
    // What the application's main window is to its dialogs.
    std::unique_ptr<QWidget> m_owner;
    // Our download library, which fetches the update manifest; made by the
    // first test that asks for an update check.
    QTemporaryDir m_libraryData;
    Quarrioutil *m_library = nullptr;

    // Our download library, made once.
    bool startDownloadLibrary()
    {
        if (!m_library) {
            m_library = new Quarrioutil;
            m_library->CheckUpdateYoutbueDl(m_libraryData.filePath(QStringLiteral("data")) + QLatin1Char('"')
                                            + QCoreApplication::applicationDirPath()
                                            + QStringLiteral("/../Resources/python3.zip"));
        }
        return m_library->isLibraryLoaded();
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (runs under xvfb-run)");
        QVERIFY(InitSkin());
        m_backdrop = showScreenBackdrop();
        QVERIFY(QTest::qWaitForWindowExposed(m_backdrop.get(), kWaitMs));

        // The test's own window manager on the test's display; a compositing
        // manager it is not.
        m_windowManager.setStandardInputFile(QProcess::nullDevice());
        m_windowManager.setStandardOutputFile(QProcess::nullDevice());
        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY2(m_windowManager.waitForStarted(kWaitMs), "openbox does not start: tools/setup installs it");
        QTRY_VERIFY_WITH_TIMEOUT(xserver::windowManagerRuns(), kWaitMs);
        QVERIFY(!WindowShadow::isShown());
        ModalAnswer::setAnswerer(answerShown);

        m_owner = std::make_unique<QWidget>();
        m_owner->setWindowTitle(QStringLiteral("owner"));
        m_owner->setGeometry(QRect(QPoint(), QSize(1000, 650)));
        m_owner->move(QGuiApplication::primaryScreen()->availableGeometry().center() - QPoint(500, 325));
        m_owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_owner.get(), kWaitMs));
    }

    void cleanupTestCase()
    {
        ModalAnswer::setAnswerer({});
        FolderChooser::setFolderAnswer({});
        FolderChooser::setFilesAnswer({});
        if (m_library) {
            m_library->TerminationAll();
            delete m_library;
        }
        m_owner.reset();
        m_backdrop.reset();
        if (m_windowManager.state() != QProcess::NotRunning) {
            m_windowManager.terminate();
            if (!m_windowManager.waitForFinished(kWaitMs))
                m_windowManager.kill();
        }
    }

    // The close reminder: drawn where it is, each button takes its press, OK
    // its click.
    void exitReminder()
    {
        CloseTipDialog reminder(m_owner.get());
        bool checked = false;
        const int result = runShown(&reminder, [&](QDialog *shown) {
            QVERIFY(waitShown(shown));
            QVERIFY(windowArea(m_owner.get()).contains(windowArea(shown).center()));
            pressEachButton(shown);
            QVERIFY(waitShown(shown));
            clickOn(shown->findChild<QWidget *>(QStringLiteral("okBtn")));
            QTRY_VERIFY_WITH_TIMEOUT(!shown->isVisible(), kWaitMs);
            checked = true;
        });
        QVERIFY(checked);
        QCOMPARE(result, int(QDialog::Accepted));
    }

    // The add button's arrow opens the menu under it, as the workspace opens
    // it; "Add Folder" answers a click where it is drawn.
    void addMenu()
    {
        LRCMainWindow workspace;
        workspace.resize(1000, 650);
        workspace.move(windowArea(m_owner.get()).topLeft());
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace, kWaitMs));
        // The arrow is on the match page, as a user finds it.
        clickOn(workspace.findChild<QWidget *>(QStringLiteral("matchBtn")));
        auto *arrow = workspace.findChild<QWidget *>(QStringLiteral("menuBtn"));
        QVERIFY(arrow);
        QTRY_VERIFY_WITH_TIMEOUT(arrow->isVisible(), kWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(&workspace, kWaitMs));

        // Which of the two the clicks chose: the folder, never the files.
        int folders = 0;
        int files = 0;
        FolderChooser::setFolderAnswer([&folders](QWidget *, const QString &, const QString &) {
            ++folders;
            return QString();
        });
        FolderChooser::setFilesAnswer([&files](QWidget *, const QString &, const QString &, const QString &) {
            ++files;
            return QStringList();
        });
        for (const bool choose : {false, true}) {
            clickOn(arrow);
            QWidget *menu = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((menu = shownTopLevel("AddFileMenu")) != nullptr, kWaitMs);
            QPointer<QWidget> guard(menu);
            QVERIFY(waitShown(menu));
            // Under the arrow.
            QVERIFY(windowArea(menu).top() >= centreOf(arrow).y());
            if (!choose) {
                pressEachButton(menu);
                QVERIFY(waitShown(menu));
                // Left by a click elsewhere (it loses the focus).
                clickOn(workspace.findChild<QWidget *>(QStringLiteral("allSongLab")));
                QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), kWaitMs);
                continue;
            }
            clickOn(menu->findChild<QWidget *>(QStringLiteral("btnAddFolder")));
            QTRY_COMPARE_WITH_TIMEOUT(folders, 1, kWaitMs);
            QCOMPARE(files, 0);
        }
        FolderChooser::setFolderAnswer({});
        FolderChooser::setFilesAnswer({});
    }

    // Settings: drawn where it is; the lyric format chosen in its list is
    // the one the box shows and the one stored.
    void settings()
    {
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("Lrc"));
        SettingDialog dialog(m_owner.get());
        bool checked = false;
        runShown(&dialog, [&](QDialog *shown) {
            QVERIFY(waitShown(shown));
            QVERIFY(windowArea(m_owner.get()).contains(windowArea(shown).center()));
            auto *box = shown->findChild<StdIconDropdown *>(QStringLiteral("lycFormat"));
            QVERIFY(box);
            QCOMPARE(box->currentText(), QStringLiteral("Lrc"));
            clickOn(box);
            QWidget *list = box->view()->window();
            QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kWaitMs);
            QVERIFY(waitShown(list));
            const QModelIndex srt = box->model()->index(box->findText(QStringLiteral("Srt")), 0);
            const QRect item = box->view()->visualRect(srt);
            xserver::movePointer(box->view()->viewport()->mapToGlobal(item.center()));
            xserver::leftButton(true);
            xserver::leftButton(false);
            QTRY_VERIFY_WITH_TIMEOUT(!list->isVisible(), kWaitMs);
            QCOMPARE(box->currentText(), QStringLiteral("Srt"));
            QCOMPARE(Config::Instance()->getSettingDownloadFormat(), QStringLiteral("Srt"));
            // And the screen shows it: the box drawn anew where it is.
            QVERIFY(waitShown(shown));

            pressEachButton(shown);
            QVERIFY(waitShown(shown));
            checked = true;
        });
        QVERIFY(checked);
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("Lrc"));
    }

    void logIn()
    {
        LoginWindow login(m_owner.get());
        keepOverParent(&login, m_owner.get());
        bool checked = false;
        runShown(&login, [&](QDialog *shown) {
            QVERIFY(waitShown(shown));
            QVERIFY(windowArea(m_owner.get()).contains(windowArea(shown).center()));
            pressEachButton(shown);
            QVERIFY(waitShown(shown));
            checked = true;
        });
        QVERIFY(checked);
    }

    void updateOffer()
    {
        Upgrade10Dlg offer(m_owner.get());
        offer.setVersion(QStringLiteral("9.9.9"));
        offer.setRemark(QStringLiteral("Faster matching."));
        bool checked = false;
        runShown(&offer, [&](QDialog *shown) {
            QVERIFY(waitShown(shown));
            QString why;
            QVERIFY2(isItsCard(shown, &why), qPrintable(why));
            QVERIFY(windowArea(m_owner.get()).contains(windowArea(shown).center()));
            pressEachButton(shown);
            QVERIFY(waitShown(shown));
            // Its close button closes it.
            clickOn(shown->findChild<QWidget *>(QStringLiteral("closeBtn")));
            QTRY_VERIFY_WITH_TIMEOUT(!shown->isVisible(), kWaitMs);
            checked = true;
        });
        QVERIFY(checked);
    }

    // The update checker's other windows, drawn from the same background
    // picture as the offers: each is its card.
    void updateWindows_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("latest version") << 0;
        QTest::newRow("update failed") << 1;
        QTest::newRow("check for updates") << 2;
    }

    void updateWindows()
    {
        QFETCH(int, which);
        std::unique_ptr<QWidget> window;
        if (which == 0)
            window = std::make_unique<UpgradeLatestVersion>(m_owner.get());
        else if (which == 1)
            window = std::make_unique<UpgradeFailed10Dlg>(m_owner.get());
        else
            window = std::make_unique<CheckUpdateDlg>(m_owner.get());
        // Placed over the owner: this looks at their margin, not at where
        // they open.
        keepOverParent(window.get(), m_owner.get());
        window->show();
        QVERIFY(waitShown(window.get()));
        QString why;
        QVERIFY2(isItsCard(window.get(), &why), qPrintable(why));
    }

    // Pop-ups that paint their own card: drawn as they draw themselves, and
    // they are their card, with no band where their shadow would be.
    void paintedPopups()
    {
        VolumeWd volume(m_owner.get());
        volume.show();
        volume.move(windowArea(m_owner.get()).center());
        QVERIFY(waitShown(&volume));
        QString why;
        QVERIFY2(isItsCard(&volume, &why), qPrintable(why));
        {
            // Its slider takes a press where it is drawn.
            PressCount count(volume.slider());
            QVERIFY(pointAt(volume.slider()));
            xserver::leftButton(true);
            QTRY_VERIFY_WITH_TIMEOUT(count.presses >= 1, kWaitMs);
            xserver::leftButton(false);
            QTRY_COMPARE_WITH_TIMEOUT(count.releases, 1, kWaitMs);
        }
        volume.hide();

        QPointer<BubbleTipsWidget> tip = new BubbleTipsWidget(m_owner.get(), false);
        tip->setContent(QStringLiteral("Edit"), QColor(Qt::white));
        tip->show();
        tip->move(windowArea(m_owner.get()).center());
        QVERIFY(waitShown(tip));
        QVERIFY2(isItsCard(tip, &why), qPrintable(why));
        delete tip;
    }

    // The required update, the question its close button asks and the
    // installer window its update button opens, over it wherever the offer
    // stands.
    void requiredUpdateItsExitQuestionAndInstaller_data()
    {
        QTest::addColumn<int>("where");
        QTest::newRow("middle") << 0;
        QTest::newRow("left") << -1;
        QTest::newRow("right") << 1;
    }

    void requiredUpdateItsExitQuestionAndInstaller()
    {
        QFETCH(int, where);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        m_owner->move(available.center() - QPoint(500, 325) + QPoint(where * (available.width() / 2 - 500), 0));
        QTRY_COMPARE_WITH_TIMEOUT(m_owner->pos(), available.center() - QPoint(500, 325) + QPoint(where * (available.width() / 2 - 500), 0), kWaitMs);

        UpgradeForce10Dlg offer(m_owner.get());
        offer.setVersion(QStringLiteral("9.9.9"));
        offer.setRemark(QStringLiteral("Needed for matching."));
        bool checked = false;
        bool asked = false;
        bool installing = false;
        runShown(&offer, [&](QDialog *shown) {
            QVERIFY(waitShown(shown));
            QString why;
            QVERIFY2(isItsCard(shown, &why), qPrintable(why));
            QVERIFY(windowArea(m_owner.get()).contains(windowArea(shown).center()));
            // Its update label and its close cross.
            pressEachButton(shown);
            QVERIFY(waitShown(shown));
            whenShown().push_back([&](QDialog *question) {
                QVERIFY(qobject_cast<StdMessageBox *>(question));
                QVERIFY(waitShown(question));
                QVERIFY2(windowArea(shown).contains(windowArea(question).center()),
                         qPrintable(QStringLiteral("question at %1,%2, offer at %3,%4")
                                        .arg(windowArea(question).center().x())
                                        .arg(windowArea(question).center().y())
                                        .arg(windowArea(shown).x())
                                        .arg(windowArea(shown).y())));
                pressEachButton(question);
                QVERIFY(waitShown(question));
                // "NO": the application goes on.
                clickOn(question->findChild<QWidget *>(QStringLiteral("deleteMsgBox_deleteBtn")));
                QTRY_VERIFY_WITH_TIMEOUT(!question->isVisible(), kWaitMs);
                asked = true;
            });
            clickOn(shown->findChild<QWidget *>(QStringLiteral("closeBtn")));
            QTRY_VERIFY_WITH_TIMEOUT(asked, kWaitMs);
            QVERIFY(shown->isVisible());

            // "Update": the offer gives way to the installer window, in its
            // place.
            const QRect offerArea = windowArea(shown);
            whenShown().push_back([&](QDialog *installer) {
                installing = true;
                QVERIFY(qobject_cast<UpgradeProgressForce10Dlg *>(installer));
                QVERIFY(waitShown(installer));
                QVERIFY2(offerArea.contains(windowArea(installer).center()),
                         qPrintable(QStringLiteral("installer at %1,%2, offer at %3,%4")
                                        .arg(windowArea(installer).x())
                                        .arg(windowArea(installer).y())
                                        .arg(offerArea.x())
                                        .arg(offerArea.y())));
            });
            clickOn(shown->findChild<QWidget *>(QStringLiteral("updateBtnLabel")));
            QTRY_VERIFY_WITH_TIMEOUT(installing, kWaitMs);
            checked = true;
        });
        QVERIFY(asked);
        QVERIFY(installing);
        QVERIFY(checked);
        m_owner->move(available.center() - QPoint(500, 325));
    }

    // "Check for Updates" as a user asks for it, from the menu bar's Tools
    // menu or the title bar's menu of the main window, the development
    // server's manifest saying the application is up to date or being
    // broken: the checking dialog and its result open over the main window,
    // which stands away from the screen's middle and corners. Neither is
    // placed here.
    void updateCheckFromTheMenus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<DevServerOptions::UpdateManifest>("manifest");
        QTest::addColumn<QString>("result");
        using M = DevServerOptions::UpdateManifest;
        QTest::newRow("menu bar, up to date") << "menu bar" << M::UpToDate << "UpgradeLatestVersion";
        QTest::newRow("menu bar, broken") << "menu bar" << M::Broken << "UpgradeFailed10Dlg";
        QTest::newRow("title bar, up to date") << "title bar" << M::UpToDate << "UpgradeLatestVersion";
        QTest::newRow("title bar, broken") << "title bar" << M::Broken << "UpgradeFailed10Dlg";
    }

    void updateCheckFromTheMenus()
    {
        QFETCH(QString, menu);
        QFETCH(DevServerOptions::UpdateManifest, manifest);
        QFETCH(QString, result);
        QVERIFY(startDownloadLibrary());

        // The manifest is held back until the checking dialog was seen, so
        // that the check cannot end before it is looked at.
        QSemaphore answerManifest;
        UpdateServer update(manifest);
        const QByteArray body = devServerUpdateManifest(update.options);
        update.server.route("GET", devServerUpdateManifestPath(), [&answerManifest, body](const HttpRequest &) {
            answerManifest.tryAcquire(1, kWaitMs);
            return HttpResponse::text(200, body, "application/json");
        });
        QVERIFY(update.start());
        MainWindow::setStartupShotDelays(3600000, 3600000, 3600000);
        const auto restore = qScopeGuard([&answerManifest] {
            // A manifest still held back goes, so that the server can stop.
            answerManifest.release();
            MainWindow::setStartupShotDelays(30000, 5000, 10);
            whenShown().clear();
        });

        // Below the screen's middle, at its left edge: a window placed in
        // the middle of the screen or at a corner of it is not over the main
        // window.
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint corner(available.left(), available.center().y() + 40);
        window.move(corner);
        QTRY_COMPARE_WITH_TIMEOUT(window.pos(), corner, kWaitMs);
        const QRect main = window.geometry();
        QVERIFY(!main.contains(available.center()));
        QVERIFY(!main.contains(available.topLeft() + QPoint(200, 150)));

        QRect checkingArea;
        QRect resultArea;
        QString resultClass;
        bool checkingSeen = false;
        bool resultSeen = false;
        whenShown().push_back([&](QDialog *checking) {
            checkingSeen = true;
            QCOMPARE(QString::fromLatin1(checking->metaObject()->className()), QStringLiteral("UpgradeChecking"));
            QVERIFY(waitShown(checking));
            checkingArea = windowArea(checking);
            answerManifest.release();
            // The result opens meanwhile, as this dialog's own.
            QTRY_VERIFY_WITH_TIMEOUT(resultSeen, kWaitMs);
        });
        whenShown().push_back([&](QDialog *shown) {
            resultClass = QString::fromLatin1(shown->metaObject()->className());
            resultSeen = true;
            QVERIFY(waitShown(shown));
            resultArea = windowArea(shown);
        });

        if (menu == QLatin1String("menu bar")) {
            auto *bar = window.findChild<QMenuBar *>();
            QVERIFY(bar);
            QAction *tools = actionNamed(bar, QStringLiteral("Tools"));
            QVERIFY(tools && tools->menu());
            clickOn(bar, bar->actionGeometry(tools));
            QTRY_VERIFY_WITH_TIMEOUT(tools->menu()->isVisible(), kWaitMs);
            clickEntry(tools->menu(), QStringLiteral("Check For Updates"));
        } else {
            clickOn(window.findChild<QWidget *>(QStringLiteral("title_optbtn")));
            QMenu *options = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((options = shownMenuWith(QStringLiteral("Check for Updates"))) != nullptr,
                                     kWaitMs);
            clickEntry(options, QStringLiteral("Check for Updates"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(checkingSeen && !shownTopLevel("UpgradeChecking"), kWaitMs);
        QCOMPARE(resultClass, result);

        const auto where = [&main](const char *name, const QRect &area) {
            return QStringLiteral("%1 at %2,%3 %4x%5, main window at %6,%7 %8x%9")
                .arg(QLatin1String(name))
                .arg(area.x())
                .arg(area.y())
                .arg(area.width())
                .arg(area.height())
                .arg(main.x())
                .arg(main.y())
                .arg(main.width())
                .arg(main.height());
        };
        QVERIFY2(main.contains(checkingArea.center()), qPrintable(where("checking dialog", checkingArea)));
        QVERIFY2(main.contains(resultArea.center()), qPrintable(where("result", resultArea)));
        // In the place of the checking dialog, which gave way to it.
        QVERIFY2(checkingArea.contains(resultArea.center()), qPrintable(where("result", resultArea)));
    }

    // The main window's automatic check, the first after an update (an
    // older version was the last one the checker saw): the checker's tip
    // says the application is up to date, in the middle of the screen, where
    // the checker's dialog opens.
    void automaticUpdateCheckTip()
    {
        QVERIFY(startDownloadLibrary());
        UpdateServer update(DevServerOptions::UpdateManifest::UpToDate);
        QVERIFY(update.start());
        QStringList older = AppInfo::Instance()->appVersion().split(QLatin1Char('.'));
        for (QString &part : older)
            part = QStringLiteral("0");
        QVERIFY(Database::Instance()->upsertConfig(QStringLiteral("APP_VERSION"), older.join(QLatin1Char('.'))));
        MainWindow::setStartupShotDelays(0, 3600000, 3600000);
        const auto restore = qScopeGuard([] { MainWindow::setStartupShotDelays(30000, 5000, 10); });

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));
        CheckUpdateDlg *tip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tip = Upgrade::Instance()->checkDialog()) && tip->isVisible() && tip->isTipShown(),
                                 kWaitMs);
        QVERIFY(waitShown(tip));
        // Cut to its card, the picture it draws on: not to its texts, which
        // a picture decoded as it shows would leave as the card.
        const QWidget *card = tip->findChild<QWidget *>(QStringLiteral("label"));
        QVERIFY(card);
        QCOMPARE(card->geometry(), tip->rect());
        const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
        const QRect area = windowArea(tip);
        QVERIFY2((area.center() - middle).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("tip at %1,%2 %3x%4, the screen's middle at %5,%6")
                                .arg(area.x())
                                .arg(area.y())
                                .arg(area.width())
                                .arg(area.height())
                                .arg(middle.x())
                                .arg(middle.y())));
        tip->close();
    }
};

SONGVANE_TEST_MAIN(TestWindowsOnScreen)
#include "tst_windowsonscreen.moc"
