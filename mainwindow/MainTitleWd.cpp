#include "mainwindow/MainTitleWd.h"

#include "account/UcNormal.h"
#include "account/User.h"
#include "browser/WebBridge.h"
#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "lyrics/LRCUrlConfig.h"
#include "widgets/BaseDialog.h"
#include "widgets/FocusLineEdit.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString richTooltip(const QString &text)
{
    return QStringLiteral("<html><head/><body><p><span style=\" font-family:'Open Sans','Arial'; "
                          "font-size:8pt; color:#333333;\">%1</span></p></body></html>")
        .arg(text);
}

QPushButton *toolButton(const char *name, QWidget *parent, int size)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The options button's picture where the brand has none: three bars.
QIcon drawnMenuIcon()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x60, 0x64, 0x6A), 4, Qt::SolidLine, Qt::RoundCap));
    for (int y : {14, 24, 34})
        painter.drawLine(12, y, 36, y);
    return QIcon(pixmap);
}

QString toolStyle(const char *name, const char *image)
{
    const QString base = QStringLiteral(":/image/title_tool/songvane/nav_%1").arg(QLatin1String(image));
    if (!QFile::exists(base + QStringLiteral("@2x.png")))
        return QStringLiteral("QPushButton#%1 { border: none; border-radius: 4px; background: transparent; }"
                              "QPushButton#%1:hover { background: #F0F0F0; }")
            .arg(QLatin1String(name));
    return QStringLiteral("QPushButton#%1 { border-radius: 4px; background: transparent; "
                          "border-image: url(%2@2x.png); }"
                          "QPushButton#%1:hover { border-image: url(%2_hover@2x.png); }"
                          "QPushButton#%1:pressed { border-image: url(%2_hover_main@2x.png); }")
        .arg(QLatin1String(name), base);
}

} // namespace

MainTitleWd::MainTitleWd(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TitleWd"));
    setMinimumSize(1024, 48);
    setMaximumHeight(48);
    setMouseTracking(true);

    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_8"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget_3"));
    bar->setMinimumWidth(1024);
    bar->setFixedHeight(48);
    bar->setMouseTracking(true);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("QWidget#widget_3{\nborder-bottom: 1px solid #EFEFEF;}"));
    outer->addWidget(bar);
    auto *row = new QHBoxLayout(bar);
    row->setObjectName(QStringLiteral("horizontalLayout_4"));
    row->setSpacing(0);
    row->setContentsMargins(16, 0, 16, 0);

    // Logo, name and version.
    auto *brand = new QWidget(bar);
    brand->setObjectName(QStringLiteral("widget_2"));
    brand->setMinimumWidth(120);
    brand->setFixedHeight(34);
    auto *brandLayout = new QHBoxLayout(brand);
    brandLayout->setSpacing(8);
    brandLayout->setContentsMargins(0, 0, 0, 0);
    auto *logo = new QLabel(brand);
    logo->setObjectName(QStringLiteral("label_logo"));
    logo->setFixedSize(32, 32);
    logo->setScaledContents(true);
    logo->setPixmap(QPixmap(QStringLiteral(":/image/logo@2x.png")));
    brandLayout->addWidget(logo);
    auto *texts = new QWidget(brand);
    texts->setObjectName(QStringLiteral("widget"));
    auto *textLayout = new QVBoxLayout(texts);
    textLayout->setSpacing(0);
    textLayout->setContentsMargins(0, 0, 0, 0);
    m_appTitle = new QLabel(AppInfo::Instance()->appName(), texts);
    m_appTitle->setObjectName(QStringLiteral("appTitle"));
    m_appTitle->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 460; color: #101417;"));
    m_appVersion = new QLabel(AppInfo::Instance()->appVersion(), texts);
    m_appVersion->setObjectName(QStringLiteral("appVersion"));
    m_appVersion->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 400; color: #9C9C9C;"));
    textLayout->addWidget(m_appTitle);
    textLayout->addWidget(m_appVersion);
    brandLayout->addWidget(texts);
    row->addWidget(brand);
    row->addSpacing(38);

    m_searchEdit = new FocusLineEdit(bar);
    m_searchEdit->setObjectName(QStringLiteral("title_searchedit"));
    m_searchEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(m_searchEdit);
    row->addSpacing(16);

    m_pasteWidget = new QWidget(bar);
    m_pasteWidget->setObjectName(QStringLiteral("title_pasteWidget"));
    auto *pasteLayout = new QHBoxLayout(m_pasteWidget);
    pasteLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    pasteLayout->setSpacing(16);
    pasteLayout->setContentsMargins(0, 0, 0, 0);
    m_pasteBtn = new QPushButton(tr("Paste URL"), m_pasteWidget);
    m_pasteBtn->setObjectName(QStringLiteral("title_pasteBtn"));
    m_pasteBtn->setMinimumSize(108, 30);
    m_pasteBtn->setMaximumHeight(30);
    pasteLayout->addWidget(m_pasteBtn);
    row->addWidget(m_pasteWidget);
    row->addStretch();
    row->addSpacing(24);

    // Account area and help.
    m_userWd = new QWidget(bar);
    m_userWd->setObjectName(QStringLiteral("title_userwd"));
    auto *userLayout = new QHBoxLayout(m_userWd);
    userLayout->setObjectName(QStringLiteral("horizontalLayout"));
    userLayout->setSpacing(0);
    userLayout->setContentsMargins(0, 0, 0, 0);
    m_loginBtn = new QPushButton(tr("Login"), m_userWd);
    m_loginBtn->setObjectName(QStringLiteral("title_login2btn"));
    m_loginBtn->setCursor(Qt::PointingHandCursor);
    m_loginBtn->setStyleSheet(QStringLiteral("QPushButton#title_login2btn { border: none; background: transparent; "
                                             "color: #999999; font-size: 14px; font-weight: 460; }"));
    userLayout->addWidget(m_loginBtn);
    m_userBtn = toolButton("title_userbtn", m_userWd, 28);
    m_userBtn->setToolTip(richTooltip(tr("Account")));
    m_userBtn->setStyleSheet(QStringLiteral("border: 0px;"));
    userLayout->addWidget(m_userBtn);
    auto *helpBox = new QWidget(m_userWd);
    helpBox->setObjectName(QStringLiteral("widget_4"));
    helpBox->setFixedWidth(40);
    auto *helpLayout = new QHBoxLayout(helpBox);
    helpLayout->setObjectName(QStringLiteral("horizontalLayout_7"));
    helpLayout->setContentsMargins(16, 0, 0, 0);
    m_questionBtn = toolButton("title_question_btn", helpBox, 24);
    m_questionBtn->setToolTip(richTooltip(tr("Help")));
    m_questionBtn->setStyleSheet(QStringLiteral("border:0px;"));
    m_questionBtn->setIcon(QIcon(QStringLiteral(":/image/question.png")));
    m_questionBtn->setIconSize(QSize(24, 24));
    helpLayout->addWidget(m_questionBtn);
    userLayout->addWidget(helpBox);
    row->addWidget(m_userWd);
    row->addSpacing(16);

    // Options and window buttons.
    auto *sys = new QWidget(bar);
    sys->setObjectName(QStringLiteral("title_syswd"));
    auto *sysLayout = new QHBoxLayout(sys);
    sysLayout->setObjectName(QStringLiteral("horizontalLayout_5"));
    sysLayout->setSpacing(10);
    sysLayout->setContentsMargins(0, 0, 0, 0);
    m_optBtn = toolButton("title_optbtn", sys, 24);
    m_optBtn->setToolTip(richTooltip(tr("Menu")));
    m_minBtn = toolButton("title_minbtn", sys, 24);
    m_resBtn = toolButton("title_resbtn", sys, 24);
    m_maxBtn = toolButton("title_maxbtn", sys, 24);
    m_closeBtn = toolButton("title_closebtn", sys, 24);
    const QList<QPair<QPushButton *, const char *>> styled = {
        {m_optBtn, "option"}, {m_minBtn, "min"}, {m_resBtn, "restore"}, {m_maxBtn, "max"}, {m_closeBtn, "close"}};
    for (const auto &button : styled) {
        button.first->setStyleSheet(toolStyle(button.first->objectName().toLatin1().constData(), button.second));
        sysLayout->addWidget(button.first);
    }
    if (!QFile::exists(QStringLiteral(":/image/title_tool/songvane/nav_option@2x.png"))) {
        m_optBtn->setIcon(drawnMenuIcon());
        m_optBtn->setIconSize(QSize(20, 20));
    }
    row->addWidget(sys);

    m_minBtn->hide();
    m_closeBtn->hide();
    m_maxBtn->hide();
    m_resBtn->hide();
    setCursor(Qt::ArrowCursor);
    onUserInfoUpdate(0);

    connect(m_pasteBtn, &QPushButton::clicked, this, &MainTitleWd::onPasteAndQuery);
    connect(m_minBtn, &QPushButton::clicked, this, &MainTitleWd::onMinBtnClicked);
    connect(m_maxBtn, &QPushButton::clicked, this, &MainTitleWd::onMaxBtnClicked);
    connect(m_resBtn, &QPushButton::clicked, this, &MainTitleWd::onResBtnClicked);
    connect(m_closeBtn, &QPushButton::clicked, this, &MainTitleWd::onCloseBtnClicked);
    connect(m_questionBtn, &QPushButton::clicked, this, &MainTitleWd::onHelpClicked);
    connect(m_loginBtn, &QPushButton::clicked, this, &MainTitleWd::sLoginBtnClicked);
    connect(m_userBtn, &QPushButton::clicked, this, &MainTitleWd::onUserBtnClicked);
    if (WebBridge *bridge = WebBridge::Instance()) {
        connect(bridge, &WebBridge::sShowCurrentPageHistory, this, &MainTitleWd::onShowCurrentPageHistory);
        connect(bridge, &WebBridge::pageActionChanged, this, &MainTitleWd::onPageActionChanged);
    }
    connect(User::Instance(), &User::sUserInfoUpdate, this, &MainTitleWd::onUserInfoUpdate);
    if (auto *dialog = qobject_cast<BaseDialog *>(window()))
        connect(dialog, &BaseDialog::windowShowState, this, &MainTitleWd::onWindowShowState);

    m_pasteWidget->hide();
    m_searchEdit->hide();
}

FocusLineEdit *MainTitleWd::searchEditWd() const
{
    return m_searchEdit;
}

void MainTitleWd::setVersion(const QString &version)
{
    m_appVersion->setText(version);
}

void MainTitleWd::onLanguageChangedNotify()
{
    m_loginBtn->setText(tr("Login"));
    m_pasteBtn->setText(tr("Paste URL"));
    m_userBtn->setToolTip(richTooltip(tr("Account")));
    m_questionBtn->setToolTip(richTooltip(tr("Help")));
    m_optBtn->setToolTip(richTooltip(tr("Menu")));
}

void MainTitleWd::timeOut()
{
}

void MainTitleWd::onPasteAndQuery()
{
}

void MainTitleWd::onUserInfoUpdate(int type)
{
    Q_UNUSED(type)
    if (AppInfo::Instance()->hideUser()) {
        m_loginBtn->hide();
        m_userBtn->hide();
        return;
    }
    const bool signedIn = User::Instance()->isLogin();
    m_loginBtn->setVisible(!signedIn);
    m_userBtn->setVisible(signedIn);
}

void MainTitleWd::onUserBtnClicked()
{
    const QPoint corner = m_userWd->mapToGlobal(m_userBtn->geometry().topLeft());
    auto *popup = new UcNormal(this);
    connect(popup, &UcNormal::sChangePwd, this, &MainTitleWd::sChangePwd);
    popup->move(corner.x() - 160, corner.y() + m_userBtn->height() + 10);
    popup->show();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().width() : 0;
    const int excess = popup->x() + popup->width() - 1 - available;
    if (excess > 0)
        popup->move(popup->x() - excess, popup->y());
}

void MainTitleWd::onHelpClicked()
{
    open_url(LRCUrlConfig::Instance()->helpUrl() + QStringLiteral("#h2-2"));
}

void MainTitleWd::onOtherSearchTextChanged(QString text)
{
    m_searchEdit->setText(text);
}

void MainTitleWd::onPreBtnEnable(bool enable)
{
    Q_UNUSED(enable)
}

void MainTitleWd::onBackBtnEnable(bool enable)
{
    Q_UNUSED(enable)
}

void MainTitleWd::onReadClipboard()
{
}

void MainTitleWd::onShowCurrentPageHistory(int nPageId, bool bShow)
{
    Q_UNUSED(bShow)
    if (WebBridge *bridge = WebBridge::Instance()) {
        bridge->canGoBack(nPageId);
        bridge->canGoForward(nPageId);
    }
}

void MainTitleWd::onPageActionChanged(int pageId, int action)
{
    Q_UNUSED(pageId)
    Q_UNUSED(action)
}

void MainTitleWd::onMinBtnClicked()
{
    window()->showMinimized();
}

void MainTitleWd::onMaxBtnClicked()
{
    m_maxBtn->hide();
    m_resBtn->show();
    if (auto *dialog = qobject_cast<BaseDialog *>(window()))
        dialog->maximizedOrNormalWindow();
}

void MainTitleWd::onResBtnClicked()
{
    m_maxBtn->show();
    m_resBtn->hide();
    if (auto *dialog = qobject_cast<BaseDialog *>(window()))
        dialog->maximizedOrNormalWindow();
}

void MainTitleWd::onCloseBtnClicked()
{
    window()->close();
}

void MainTitleWd::onWindowShowState(bool showmax)
{
    m_resBtn->setVisible(showmax);
    m_maxBtn->setVisible(!showmax);
}
