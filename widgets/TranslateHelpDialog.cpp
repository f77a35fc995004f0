/*
 * Fills an invitation dialog with the application's name and colours and opens a prepared e-mail
 * on request. The constructor does all the set-up once, and the texts are not refreshed
 * afterwards. The mail's subject and body come from helpMailFields(), which both helpMailUrl() and
 * the send button use, so the URL and the opened message are built from the same fields.
 */
#include "widgets/TranslateHelpDialog.h"
#include "ui_TranslateHelpDialog.h"

#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "lyrics/LRCUrlConfig.h"
#include "widgets/OwnedSingleShot.h"

#include <QUrl>
#include <QUrlQuery>

TranslateHelpDialog::TranslateHelpDialog(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::TranslateHelpDialog)
{
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(365);
    // Creates the form's widgets, so everything that uses them has to come after it.
    ui->setupUi(baseMainFrame);
    useFrameSize();
    setBorderRadius(16);
    ui->closeBtn->move(20, 20);
    // Puts the button above its siblings, which could otherwise cover it and take its clicks.
    ui->closeBtn->raise();

    const QString name = AppInfo::Instance()->appName();
    // The name is inserted after the translation, so the lookup key keeps its %1 and does not
    // change with the name.
    ui->label_2->setText(tr("Can you help us translate %1?").arg(name));
    ui->clickHereLabel_3->setText(tr("Thank you for your interest in %1. It has been our goal to make our software "
                                     "as accessible as possible so that people who don't speak English can use it.")
                                      .arg(name));
    ui->clickHereLabel->setText(tr("It's an honor to have a community of translators that enjoy helping others to "
                                   "understand it. We would be happy to see %1 in your language.")
                                    .arg(name));
    ui->clickHereLabel_6->setText(
        tr("Translators whose work we accept receive a free lifetime license of %1 as our thanks.").arg(name));

    const AppColor *colors = AppColor::Instance();
    // Appended to the form's own sheet, which would be lost if it were replaced. The id selector
    // keeps these rules to the send button.
    ui->widget_2->setStyleSheet(ui->widget_2->styleSheet() +
                                QStringLiteral("QPushButton#sendEmailBtn{border: none; background: %1; "
                                               "border-radius: 8px; font-size: 14px; color: %3;}"
                                               "QPushButton#sendEmailBtn:hover{background: %2;}")
                                    .arg(colors->appButton(), colors->appButtonHover(), colors->appButtonText()));

    connect(ui->closeBtn, &QPushButton::clicked, this, &TranslateHelpDialog::onCloseClicked);
    connect(ui->sendEmailBtn, &QPushButton::clicked, this, &TranslateHelpDialog::onSendEmailClicked);

    // Polished again once it is on the screen.
    startOwnedSingleShot(this, QStringLiteral("translateHelpRestyle"), 300, [this] { setStyleSheet(styleSheet()); });
}

TranslateHelpDialog::~TranslateHelpDialog()
{
    // The widgets themselves are deleted by their Qt parents.
    delete ui;
}

namespace {

QUrlQuery helpMailFields(const QString &appName)
{
    QUrlQuery query;
    // Subject and body do not go through tr(), so the mail is in English whatever the language of
    // the interface.
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Help to translate %1").arg(appName));
    query.addQueryItem(
        QStringLiteral("body"),
        QStringLiteral("I would like to translate %1 in { REPLACE THIS WITH LANGUAGE YOU WANT TO TRANLATE }")
            .arg(appName));
    return query;
}

} // namespace

QUrl TranslateHelpDialog::helpMailUrl(const QString &supportEmail, const QString &appName)
{
    return mail_to_url(supportEmail, helpMailFields(appName));
}

void TranslateHelpDialog::onCloseClicked()
{
    close();
}

void TranslateHelpDialog::onSendEmailClicked()
{
    // Address and name are read at the click, not at construction, so a value that changed while
    // the dialog was open is used.
    open_mail_to(LRCUrlConfig::Instance()->supportEmail(), helpMailFields(AppInfo::Instance()->appName()));
}
