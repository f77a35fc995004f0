#include "search/page/RequestLoginWd.h"

#include "core/AppInfo.h"
#include "widgets/OwnedSingleShot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const int kBrandTextsDelayMs = 2000;

QLabel *addTextLabel(QWidget *parent, QVBoxLayout *layout, const char *name, const QString &style)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    layout->addWidget(label);
    return label;
}

QWidget *addPicture(QWidget *parent, QVBoxLayout *layout, const char *holderName, const char *labelName)
{
    auto *holder = new QWidget(parent);
    holder->setObjectName(QString::fromLatin1(holderName));
    holder->setFixedHeight(155);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto *picture = new QLabel(holder);
    picture->setObjectName(QString::fromLatin1(labelName));
    picture->setFixedSize(160, 155);
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap(QStringLiteral(":/image/download_list_widget/noFind.png")));
    row->addWidget(picture, 0, Qt::AlignCenter);
    layout->addWidget(holder);
    return holder;
}
} // namespace

RequestLoginWd::RequestLoginWd(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RequestLoginWd"));
    resize(600, 553);
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    outer->addWidget(m_stack);

    const QString title = QStringLiteral("font-size: 20px; font-weight: 600;");
    const QString line = QStringLiteral("font-size: 16px; font-weight: 400;");

    auto *loginPage = new QWidget(m_stack);
    loginPage->setObjectName(QStringLiteral("loginPage"));
    auto *login = new QVBoxLayout(loginPage);
    login->setContentsMargins(0, 0, 0, 0);
    login->setSpacing(0);
    login->addStretch(1);
    addPicture(loginPage, login, "widget_2", "label_4");
    login->addSpacing(48);
    m_title = addTextLabel(loginPage, login, "label", title);
    login->addSpacing(16);
    m_line1 = addTextLabel(loginPage, login, "label_2", line);
    login->addSpacing(10);
    m_line2 = addTextLabel(loginPage, login, "label_3", line);
    login->addSpacing(10);
    m_mixcloud = addTextLabel(loginPage, login, "mixcloudLab", line);
    login->addSpacing(28);
    auto *buttonHolder = new QWidget(loginPage);
    buttonHolder->setObjectName(QStringLiteral("widget"));
    buttonHolder->setMinimumHeight(48);
    auto *buttonRow = new QHBoxLayout(buttonHolder);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_login = new QPushButton(buttonHolder);
    m_login->setObjectName(QStringLiteral("loginBtn"));
    m_login->setFixedSize(220, 48);
    m_login->setCursor(Qt::PointingHandCursor);
    buttonRow->addWidget(m_login, 0, Qt::AlignCenter);
    login->addWidget(buttonHolder);
    login->addStretch(1);
    m_stack->addWidget(loginPage);

    const QString poppinsTitle = QStringLiteral("font-family: Poppins; font-size: 20px; font-weight: 600;");
    const QString poppinsLine = QStringLiteral("font-family: Poppins; font-size: 16px; font-weight: 400;");
    auto *noAccessPage = new QWidget(m_stack);
    noAccessPage->setObjectName(QStringLiteral("noAccessPage"));
    auto *noAccess = new QVBoxLayout(noAccessPage);
    noAccess->setContentsMargins(0, 0, 0, 0);
    noAccess->setSpacing(0);
    noAccess->addStretch(1);
    addPicture(noAccessPage, noAccess, "widget_3", "label_8");
    noAccess->addSpacing(48);
    m_noAccessTitle = addTextLabel(noAccessPage, noAccess, "label_7", poppinsTitle);
    noAccess->addSpacing(16);
    m_noAccess1 = addTextLabel(noAccessPage, noAccess, "label_5", poppinsLine);
    noAccess->addSpacing(10);
    m_noAccess2 = addTextLabel(noAccessPage, noAccess, "label_6", poppinsLine);
    noAccess->addStretch(1);
    m_stack->addWidget(noAccessPage);
    m_stack->setCurrentIndex(0);

    retranslateUi();
    startOwnedSingleShot(this, QStringLiteral("normalContentTimer"), kBrandTextsDelayMs,
                         [this]() { setNormalContent(); });
    connect(m_login, &QPushButton::clicked, this, &RequestLoginWd::sLogin);
}

void RequestLoginWd::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("RequestLoginWdClass", "RequestLoginWd"));
    m_title->setText(QCoreApplication::translate("RequestLoginWdClass", "This content is private or unavailable"));
    m_line1->setText(QCoreApplication::translate("RequestLoginWdClass",
                                                 "Please authorize to unlock downloads of age-restricted"));
    m_line2->setText(QCoreApplication::translate("RequestLoginWdClass",
                                                 "videos, Watch Later, Liked videos, and other private content."));
    m_mixcloud->setText(QCoreApplication::translate("RequestLoginWdClass",
                                                    "After logging in, please search again to access the content."));
    m_login->setText(QCoreApplication::translate("RequestLoginWdClass", "Login"));
    m_noAccessTitle->setText(QCoreApplication::translate("RequestLoginWdClass", "No access to this content"));
    m_noAccess1->setText(QCoreApplication::translate("RequestLoginWdClass",
                                                     "Please kindly ask the uploader to grant you access, and"));
    m_noAccess2->setText(QCoreApplication::translate("RequestLoginWdClass", "then you can download it."));
}

void RequestLoginWd::switchLoginPage(bool login)
{
    m_stack->setCurrentIndex(login ? 0 : 1);
}

void RequestLoginWd::setLoginWdTitle(const QString &title)
{
    m_title->setText(title);
}

void RequestLoginWd::setPrivateContent(const QString &first, const QString &second)
{
    m_noAccess1->setText(first);
    m_noAccess2->setText(second);
    m_noAccess2->show();
}

void RequestLoginWd::setNormalContent()
{
    if (AppInfo::Instance()->appName() != QLatin1String("Nuvotta"))
        return;
    m_line1->setText(tr("Authorize TikTok to enable in-app search and unlock downloads"));
    m_line2->setText(tr("of favorites, liked videos, and private content."));
    m_noAccess1->setText(tr("You can only download your own Favorites."));
    m_noAccess2->hide();
}

void RequestLoginWd::showMixcloudLab(bool show)
{
    m_mixcloud->setVisible(show);
}

void RequestLoginWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        setNormalContent();
    }
    QWidget::changeEvent(event);
}
