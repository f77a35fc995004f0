/*
 * Builds each browser picture from real browser widgets: it feeds them sample titles, icons or
 * pages, lets the event loop run until they reach the wanted state, and hands back the top-level
 * window, which frees itself when closed. The two pictures that load pages need the WebBridge
 * instance and give null without it. A wait that times out there only prints a line, and the
 * window is still returned as it stands. Page ids opened in the bridge are closed when the window
 * is destroyed, so the bridge keeps no page of a finished picture.
 */
#include "tools/screengrab/BrowserTabScreens.h"

#include "browser/LinkWebBrowser.h"
#include "browser/LinkWebView.h"
#include "browser/MulLinkWebBrowser.h"
#include "browser/NetworkLoading.h"
#include "browser/TabHeadBtnContainerWd.h"
#include "browser/TabWidget.h"
#include "browser/WebBridge.h"
#include "core/Endpoints.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <cstdio>

namespace {

// A small round site icon of our own.
QIcon siteIcon(const QColor &color)
{
    QPixmap pixmap(32, 32);
    // A new pixmap holds undefined pixels; without this fill the area around the rounded shape
    // would show garbage instead of being see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(2, 6, 28, 20), 6, 6);
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF(QVector<QPointF>{QPointF(13, 11), QPointF(21, 16), QPointF(13, 21)}));
    painter.end();
    return QIcon(pixmap);
}

// Shows a strip with one tab per title. The width is fixed here, so the number of titles decides
// how tightly the tabs are packed. Callers set icons and the current tab afterwards, by index in
// the order of `titles`.
TabWidget *stripWindow(int width, const QStringList &titles)
{
    auto *tabs = new TabWidget(nullptr);
    tabs->setAttribute(Qt::WA_DeleteOnClose);
    tabs->resize(width, 90);
    for (const QString &title : titles) {
        auto *content = new QWidget;
        // A plain child widget paints no background of its own, so the white palette shows only
        // with auto-fill on.
        content->setAutoFillBackground(true);
        content->setPalette(QPalette(Qt::white));
        tabs->addNewTab(title, content);
    }
    tabs->show();
    return tabs;
}

} // namespace

QWidget *browserTabStrip(MainWindow &)
{
    TabWidget *tabs = stripWindow(662, {QStringLiteral("Title"), QStringLiteral("Sample clip 12 - Sample Site"),
                                        QStringLiteral("A page whose title is far too long for its tab")});
    tabs->setTabIcon(1, siteIcon(QColor(230, 60, 50)));
    tabs->setTabIcon(2, siteIcon(QColor(40, 40, 48)));
    tabs->setCurrentTab(1);
    // The hover state is set by a call, so the picture does not depend on where the real pointer
    // is.
    tabs->headContainer()->currentHover(2);
    return tabs;
}

QWidget *browserTabStripSqueezed(MainWindow &)
{
    QStringList titles;
    for (int i = 1; i <= 8; ++i)
        titles << QStringLiteral("Sample clip %1").arg(i);
    // Eight tabs share 400 pixels, at most 50 each, which is what forces the squeeze.
    TabWidget *tabs = stripWindow(400, titles);
    for (int i = 0; i < titles.size(); ++i)
        tabs->setTabIcon(i, siteIcon(QColor(230, 60, 50)));
    // Titles count from 1 but indexes from 0, so this is "Sample clip 4".
    tabs->setCurrentTab(3);
    return tabs;
}

QWidget *browserTabParseButton(MainWindow &)
{
    if (!WebBridge::Instance()) {
        std::fprintf(stderr, "songvane-screens: browser tab: no web bridge\n");
        return nullptr;
    }
    // The site browser: the tab container with the address row, the shared
    // view below it, and the tab, whose floating widgets lie over the view.
    auto *site = new QWidget;
    site->setAttribute(Qt::WA_DeleteOnClose);
    site->resize(960, 600);
    auto *tabs = new TabWidget(site);
    tabs->setGeometry(site->rect());
    auto *view = new LinkWebView(site);
    // The view starts at 38 + 45 = 83 and is 517 high, so it ends exactly at the window's height
    // of 600.
    view->setGeometry(0, 38 + 45, 960, 600 - 38 - 45);
    auto *tab = new LinkWebBrowser(view, nullptr, tabs);
    tabs->addNewTab(tab);
    // Title and icon are connected before the load starts, so that none the page reports is
    // missed.
    QObject::connect(tab, &LinkWebBrowser::titleChanged, tabs,
                     [tabs, tab](int, const QString &title) { tabs->setTabTitle(tab, title); });
    QObject::connect(tab, &LinkWebBrowser::iconChanged, tabs, [tabs, tab](QIcon icon) { tabs->setTabIcon(tab, icon); });
    site->show();

    // A site's page, on a host that is not the own script server's.
    QUrl page(Endpoints::origin(Endpoints::Sites) + QStringLiteral("/www.youtube.com/watch?v=sample-12"));
    page.setHost(QStringLiteral("localhost"));
    bool loaded = false;
    // The bridge reports loads for all its pages, hence the check of the id. The success flag is
    // ignored: a failed load ends the wait too.
    const QMetaObject::Connection connection = QObject::connect(
        WebBridge::Instance(), &WebBridge::loadFinished, [&loaded, tab](int id, bool) { loaded |= id == tab->pageId(); });
    tab->loadUrl(page.toString());
    if (!QTest::qWaitFor([&loaded] { return loaded; }, 20000))
        std::fprintf(stderr, "songvane-screens: browser tab: the page did not load\n");
    // The lambda writes to the local `loaded` by reference, so it must be cut off before this
    // function returns.
    QObject::disconnect(connection);
    // Closing the picture's window closes the tab's page.
    QObject::connect(site, &QObject::destroyed, WebBridge::Instance(),
                     [id = tab->pageId()] { WebBridge::Instance()->closePage(id); });

    // The shake, at once, played to its end.
    for (QTimer *timer : tab->findChildren<QTimer *>(QStringLiteral("shakeTimer")))
        timer->start(0);
    // The timer's disappearance from the tab is taken as the sign that the shake has begun. With
    // no such timer at all the wait ends at once.
    if (!QTest::qWaitFor([tab] { return tab->findChildren<QTimer *>(QStringLiteral("shakeTimer")).isEmpty(); }, 2000))
        std::fprintf(stderr, "songvane-screens: browser tab: the shake did not start\n");
    // Moving the animation's clock forward avoids a picture that depends on how far the shake
    // happened to get.
    if (auto *shake = tab->parseButton()->findChild<QPropertyAnimation *>())
        shake->setCurrentTime(shake->duration());
    QTest::qWait(500);
    return site;
}

QWidget *siteBrowserTwoTabs(MainWindow &)
{
    if (!WebBridge::Instance()) {
        std::fprintf(stderr, "songvane-screens: site browser: no web bridge\n");
        return nullptr;
    }
    auto *browser = new MulLinkWebBrowser(nullptr);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->resize(960, 600);
    browser->show();
    // Taken before the second page is opened, because the current tab is a different one
    // afterwards.
    LinkWebBrowser *first = browser->currentWebWd();
    if (!QTest::qWaitFor([first] { return !first->isBlank(); }, 20000))
        std::fprintf(stderr, "songvane-screens: site browser: the sites page did not start\n");
    bool loaded = false;
    LinkWebBrowser *second = nullptr;
    // `second` is null until the second page has been requested, so the null test keeps loads
    // reported before then from being counted or dereferencing it.
    const QMetaObject::Connection connection =
        QObject::connect(WebBridge::Instance(), &WebBridge::loadFinished,
                         [&loaded, &second](int id, bool) { loaded |= second && id == second->pageId(); });
    browser->loadUrl(WebBridge::getUrl(WebBridge::kExternalPageId), false);
    second = browser->currentWebWd();
    if (!QTest::qWaitFor([&loaded] { return loaded; }, 20000))
        std::fprintf(stderr, "songvane-screens: site browser: the second page did not load\n");
    QObject::disconnect(connection);
    // The ids are copied now because the tabs, being children, are already deleted when the
    // browser's destroyed signal arrives. Tabs opened later would not be in this list.
    QList<int> pages;
    for (LinkWebBrowser *tab : browser->findChildren<LinkWebBrowser *>())
        pages << tab->pageId();
    QObject::connect(browser, &QObject::destroyed, WebBridge::Instance(), [pages] {
        for (int id : pages)
            WebBridge::Instance()->closePage(id);
    });
    QTest::qWait(800);
    return browser;
}

QWidget *networkLoading40(MainWindow &)
{
    auto *panel = new NetworkLoading(nullptr);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // Set before the panel is shown, so its first paint already has the value.
    panel->setPersent(40);
    panel->show();
    QTest::qWait(100);
    return panel;
}
