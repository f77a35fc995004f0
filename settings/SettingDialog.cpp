/*
 * Builds the settings window in code: a title row, a navigation column and a stack of scrollable
 * pages, all inside the frame of BaseDialog. The constructor creates the widgets and pages,
 * connects the buttons and ends with setAllStyle(), which relies on everything before it. Changing
 * page goes through the check state of the navigation buttons: a click or one of the to...Page()
 * methods changes it, toggled runs a slot, and the slot selects the page in the stack. Closing
 * goes through saveAndClose(), whichever of the two closing slots is used.
 */
#include "settings/SettingDialog.h"

#include "account/SettingAccountPage.h"
#include "account/User.h"
#include "settings/DownloadSetting.h"
#include "settings/GeneralSetting.h"
#include "settings/NotificationSttting.h"
#include "widgets/OwnedSingleShot.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

const char SettingDialog::kHideAccountTimerName[] = "settingAccountHideTimer";

namespace {
const int kWidth = 660;
const int kHeight = 490;
const int kNavWidth = 172;

// A stack page holding `content` in a borderless scroll area that resizes
// the content to fit.
QScrollArea *addPage(QStackedWidget *stack, const QString &pageName, const QString &scrollName, QWidget *content,
                     QWidget **page)
{
    *page = new QWidget(stack);
    (*page)->setObjectName(pageName);
    // The layout hands the whole page to the scroll area, so the page keeps no border of its own.
    auto *layout = new QVBoxLayout(*page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *scroll = new QScrollArea(*page);
    scroll->setObjectName(scrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // setWidget() makes the scroll area the parent of the content, which is why the pages can be
    // created without one. Since the content is resizable it follows the viewport's size, and
    // scrolling starts once its minimum size no longer fits.
    scroll->setWidget(content);
    layout->addWidget(scroll);
    stack->addWidget(*page);
    return scroll;
}

QPushButton *navButton(QWidget *column, const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, column);
    button->setObjectName(name);
    button->setCheckable(true);
    // Buttons with the same parent exclude one another, so all of them must be children of the one
    // column. A checked button cannot be unchecked by clicking it again; another button has to
    // take over the check.
    button->setAutoExclusive(true);
    button->setFixedSize(kNavWidth, 30);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

SettingDialog::SettingDialog(QWidget *parent)
    : BaseDialog(parent, true)
{
    showCaption(false);
    enableCaptionCanMove(true);
    // The whole form is the caption: the dialog drags from any point.
    setCaptionHeight(kHeight);
    setWindowTitle(tr("Setting"));

    auto *frame = new QFrame(baseMainFrame);
    frame->setObjectName(QStringLiteral("settingFrame"));
    frame->setFixedSize(kWidth, kHeight);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);

    auto *titleRow = new QWidget(frame);
    titleRow->setObjectName(QStringLiteral("title_wd"));
    titleRow->setFixedHeight(40);
    // Lets the row paint the border that setAllStyle() gives it through the object name title_wd.
    titleRow->setAttribute(Qt::WA_StyledBackground, true);
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setSpacing(4);
    titleLayout->setContentsMargins(16, 0, 8, 0);
    auto *icon = new QLabel(titleRow);
    icon->setObjectName(QStringLiteral("label_2"));
    icon->setFixedSize(24, 24);
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap(QStringLiteral(":/image/setting/setting.png")));
    titleLayout->addWidget(icon);
    auto *title = new QLabel(tr("Settings"), titleRow);
    title->setObjectName(QStringLiteral("title_label"));
    titleLayout->addWidget(title);
    titleLayout->addStretch();
    auto *closeBtn = new QPushButton(titleRow);
    closeBtn->setObjectName(QStringLiteral("closeBtn"));
    closeBtn->setFixedSize(24, 24);
    closeBtn->setIconSize(QSize(24, 24));
    closeBtn->setCursor(Qt::PointingHandCursor);
    titleLayout->addWidget(closeBtn);
    frameLayout->addWidget(titleRow);

    auto *body = new QWidget(frame);
    body->setObjectName(QStringLiteral("setting_wd"));
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setSpacing(0);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_menu = new QWidget(body);
    m_menu->setObjectName(QStringLiteral("menuWd"));
    m_menu->setFixedWidth(kNavWidth);
    m_menu->setAttribute(Qt::WA_StyledBackground, true);
    m_menuLayout = new QVBoxLayout(m_menu);
    m_menuLayout->setSpacing(8);
    m_menuLayout->setContentsMargins(0, 24, 0, 0);
    m_navGeneralBtn = navButton(m_menu, QStringLiteral("settingsNavGeneralBtn"), tr("General"));
    m_navDownloadBtn = navButton(m_menu, QStringLiteral("settingsNavDownloadBtn"), tr("Download"));
    m_navAccountBtn = navButton(m_menu, QStringLiteral("settingsNavAccountBtn"), tr("Account"));
    m_navNotificationBtn = navButton(m_menu, QStringLiteral("settingsNotificationBtn"), tr("Notification"));
    // The layout order matters just until setAllStyle() removes the layout and places the shown
    // buttons by hand.
    for (QPushButton *button : {m_navGeneralBtn, m_navDownloadBtn, m_navAccountBtn, m_navNotificationBtn})
        m_menuLayout->addWidget(button);
    m_menuLayout->addStretch();
    // This happens before the signals are connected, so no slot runs; setAllStyle() selects the
    // matching page itself.
    m_navDownloadBtn->setChecked(true);
    bodyLayout->addWidget(m_menu);
    m_stack = new QStackedWidget(body);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_stack->setAttribute(Qt::WA_StyledBackground, true);
    bodyLayout->addWidget(m_stack);
    frameLayout->addWidget(body);

    // The members point at pages owned by their scroll areas, and through these by the stack and
    // the dialog. They stay valid as long as the dialog does and must not be deleted separately.
    m_downloadPage = new DownloadSetting;
    m_downloadPage->setObjectName(QStringLiteral("downloadPage"));
    m_downloadScroll = addPage(m_stack, QStringLiteral("stackDownloadPage"), QStringLiteral("scrollArea"),
                               m_downloadPage, &m_stackDownloadPage);
    m_generalPage = new GeneralSetting;
    m_generalPage->setObjectName(QStringLiteral("generalPage"));
    addPage(m_stack, QStringLiteral("stackGeneralPage"), QStringLiteral("scrollArea_2"), m_generalPage,
            &m_stackGeneralPage);
    m_notificationPage = new NotificationSttting;
    m_notificationPage->setObjectName(QStringLiteral("notificationPage"));
    addPage(m_stack, QStringLiteral("stackNotificationPage"), QStringLiteral("scrollArea_5"), m_notificationPage,
            &m_stackNotificationPage);
    m_accountPage = new SettingAccountPage;
    m_accountPage->setObjectName(QStringLiteral("accountPage"));
    addPage(m_stack, QStringLiteral("stackAccountPage"), QStringLiteral("scrollArea_3"), m_accountPage,
            &m_stackAccountPage);

    auto *baseLayout = new QVBoxLayout(baseMainFrame);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    baseLayout->addWidget(frame);
    // The frame of the base dialog gets the same fixed 660 x 490 as the content frame, so the
    // zero-margin layout leaves no gap around it.
    baseMainFrame->setFixedSize(kWidth, kHeight);
    useFrameSize();
    setBorderRadius(8);
    setMouseTracking(true);

    if (!User::Instance()->isLogin()) {
        startOwnedSingleShot(this, QLatin1String(kHideAccountTimerName), kHideAccountDelayMs,
                             [this] { m_navAccountBtn->hide(); });
    }

    connect(closeBtn, SIGNAL(clicked()), this, SLOT(onCancelClicked()));
    // The signal is toggled rather than clicked so that the to...Page() methods, which change the
    // check state from code, switch the page as well.
    connect(m_navDownloadBtn, SIGNAL(toggled(bool)), this, SLOT(onNavDownloadClicked(bool)));
    connect(m_navGeneralBtn, SIGNAL(toggled(bool)), this, SLOT(onNavGeneralClicked(bool)));
    connect(m_navAccountBtn, SIGNAL(toggled(bool)), this, SLOT(onNavAccountClicked(bool)));
    connect(m_navNotificationBtn, SIGNAL(toggled(bool)), this, SLOT(onNavNotificationClicked(bool)));

    // Must stay last: it looks widgets up by object name and uses the pages, the scroll area and
    // the menu layout created above.
    setAllStyle();
}

void SettingDialog::setAllStyle()
{
    // The findChild() results are used unchecked, so the names title_label, title_wd and closeBtn
    // must match those set in the constructor.
    findChild<QLabel *>(QStringLiteral("title_label"))
        ->setStyleSheet(QStringLiteral(
            "QLabel#title_label { font-size: 16px; font-weight: 460; color: #101417; background: transparent; }"));
    findChild<QWidget *>(QStringLiteral("title_wd"))
        ->setStyleSheet(QStringLiteral("QWidget#title_wd { border-bottom: 1px solid #EFEFEF; }"));
    findChild<QPushButton *>(QStringLiteral("closeBtn"))
        ->setStyleSheet(QStringLiteral("QPushButton#closeBtn { border: none; background: transparent;"
                                       " image: url(:/image/setting/close.png); }"));
    m_menu->setStyleSheet(QStringLiteral("QWidget#menuWd { background: #F1F4F8; border-bottom-left-radius: 8px; }"));
    m_stack->setStyleSheet(QStringLiteral("QStackedWidget#stackedWidget { border-bottom-right-radius: 8px; }"));
    // setStyleSheet() replaces the whole sheet, so the rule is appended to what the page has
    // already set for itself. The same holds for the account page.
    m_generalPage->setStyleSheet(m_generalPage->styleSheet()
                                 + QStringLiteral(" GeneralSetting { background: #FAFAFA; }"));
    m_accountPage->setStyleSheet(m_accountPage->styleSheet()
                                 + QStringLiteral(" SettingAccountPage { background: #FAFAFA; border: none; }"));

    // %1 is the hover background and %2 the checked one. The hover rule leaves out the checked
    // button, which therefore keeps its blue under the mouse.
    const QString navSheet =
        QStringLiteral("QPushButton { font-size: 14px; font-weight: 460; color: #5c5c5c; margin: 0px;"
                       " padding-left: 16px; border: none; text-align: left; background: transparent; }"
                       "QPushButton:hover:!checked { color: #5c5c5c; background: %1; }"
                       "QPushButton:checked { color: #FFFFFF; background: %2; }")
            .arg(QStringLiteral("rgba(217, 236, 255, 1)"), QStringLiteral("rgba(83, 170, 255, 1)"));
    for (QPushButton *button : {m_navGeneralBtn, m_navDownloadBtn, m_navAccountBtn, m_navNotificationBtn})
        button->setStyleSheet(navSheet);

    // Hidden buttons remain in the exclusive group, and toggle() still works on them.
    m_navGeneralBtn->hide();
    m_navAccountBtn->hide();

    // The download page neither shows a vertical scroll bar nor scrolls by
    // wheel, however tall it is.
    m_downloadScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A wheel event that the widget under the mouse does not accept travels up to the viewport,
    // where eventFilter() stops it. Hiding the scroll bar alone would not stop the wheel from
    // scrolling.
    m_downloadScroll->viewport()->installEventFilter(this);

    // Selects the page directly, without the navigation buttons. A second call of setAllStyle()
    // also returns to the download page but leaves the checked button as it is.
    m_stack->setCurrentWidget(m_stackDownloadPage);

    // The column is placed by hand: its layout goes (the buttons stay), and
    // the shown buttons take the slots from the top, 38 pixels apart.
    if (m_menuLayout) {
        // takeAt() hands over the layout item, not the button, so deleting the item leaves the
        // button alive. A layout left in place would overwrite the geometry set below the next
        // time it is activated. The pointer is cleared so that a repeated call skips this part.
        while (QLayoutItem *item = m_menuLayout->takeAt(0))
            delete item;
        delete m_menuLayout;
        m_menuLayout = nullptr;
    }
    // Slot 0 is at y = 24 and slot 1 at 24 + 38 = 62; with a height of 30 that leaves 8 pixels
    // between the buttons. To show another button, add it to this list, since no layout places it
    // any more.
    int slot = 0;
    for (QPushButton *button : {m_navDownloadBtn, m_navNotificationBtn})
        button->setGeometry(0, 24 + 38 * slot++, kNavWidth, 30);
}

bool SettingDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the event here. Wheel events of the other pages and all other event
    // types go on to the base class.
    if (watched == m_downloadScroll->viewport() && event->type() == QEvent::Wheel)
        return true;
    return BaseDialog::eventFilter(watched, event);
}

void SettingDialog::toOneClickDownloadPage()
{
    // On a button that is already checked toggle() has no effect, because an exclusive button
    // refuses to be unchecked; the page then stays as it is.
    m_navDownloadBtn->toggle();
}

void SettingDialog::toGeneralPage()
{
    m_navGeneralBtn->toggle();
}

void SettingDialog::toAccountPage()
{
    m_navAccountBtn->toggle();
}

// The pages are saved before close(), so code that continues after exec() finds the new settings
// stored. Cancelling discards nothing, as both closing slots come here.
void SettingDialog::saveAndClose()
{
    m_downloadPage->save();
    m_generalPage->save();
    close();
}

void SettingDialog::onConfirmClicked()
{
    saveAndClose();
}

void SettingDialog::onCancelClicked()
{
    saveAndClose();
}

// The flag is ignored although the slot also runs when the button loses its check. In a change
// from Download to Notification, Download emits toggled(false) first and selects its own page
// again; then Notification emits toggled(true) and its page is the one that remains.
void SettingDialog::onNavDownloadClicked(bool)
{
    m_stack->setCurrentWidget(m_stackDownloadPage);
}

void SettingDialog::onNavGeneralClicked(bool)
{
    m_stack->setCurrentWidget(m_stackGeneralPage);
}

void SettingDialog::onNavAccountClicked(bool)
{
    m_stack->setCurrentWidget(m_stackAccountPage);
}

void SettingDialog::onNavNotificationClicked(bool)
{
    m_stack->setCurrentWidget(m_stackNotificationPage);
}
