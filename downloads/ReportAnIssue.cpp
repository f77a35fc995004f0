#include "downloads/ReportAnIssue.h"
#include "ui_ReportAnIssue.h"

#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/AppUrl.h"
#include "core/LinkHelpers.h"
#include "core/QReplyTimeout.h"
#include "core/SystemHelpers.h"
#include "lyrics/LRCUrlConfig.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/StdLoading.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QSysInfo>
#include <QUrl>

namespace {
// The reply's code of a report the backend took.
const QString kAccepted = QStringLiteral("00000");
// Longer replies are cut in the log.
const int kLoggedReplyBytes = 4096;
int g_replyTimeoutMs = 10000;
} // namespace

QString ReportAnIssue::m_city;
QString ReportAnIssue::m_country;

ReportAnIssue::ReportAnIssue(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ReportAnIssue)
{
    ui->setupUi(this);
    setModal(true);
    ui->emailLineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The hints in the light grey of the field borders; what the user types
    // in the form's black, so the two are never mistaken for each other.
    for (QWidget *field : {static_cast<QWidget *>(ui->questionTextEdit), static_cast<QWidget *>(ui->emailLineEdit)}) {
        // After the style sheet, which would set the hint colour itself.
        field->ensurePolished();
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText, QColor(QStringLiteral("#C5C5C5")));
        field->setPalette(palette);
    }

    m_spinner = new StdLoading(this);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_spinner->setGeometry(219, 220, 60, 60);
    m_spinner->start();
    m_spinner->hide();

    m_closeBtn = new QPushButton(this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setFixedSize(12, 12);
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_closeBtn->setStyleSheet(QStringLiteral("border: none; image: url(:/image/x.png);"));
    m_closeBtn->move(21, 21);
    m_closeBtn->hide();

    // While a report is on its way the button shows the lighter fill of a
    // disabled filled button.
    ui->submitBtn->setStyleSheet(QStringLiteral("QPushButton { font-size: 14px;  color: %2; background: %1; "
                                                "border-radius: 8px; } "
                                                "QPushButton:disabled { background: %3; }")
                                     .arg(QStringLiteral("rgba(28, 141, 252, 1)"),
                                          AppColor::Instance()->appButtonText(),
                                          QStringLiteral("rgba(28, 141, 252, 0.3)")));

    ui->reportAnIssure_errorLabel->clear();
    ui->label->setText(reportData());
    connect(m_closeBtn, &QPushButton::clicked, this, &ReportAnIssue::onCloseBtnClicked);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &ReportAnIssue::onCloseBtnClicked);
    connect(ui->submitBtn, &QPushButton::clicked, this, &ReportAnIssue::onSubmitBtnClicked);
    connect(&m_manager, &QNetworkAccessManager::finished, this, &ReportAnIssue::onNetworkFinished);
}

ReportAnIssue::~ReportAnIssue()
{
    // A request still on its way ends with the manager, after the form.
    disconnect(&m_manager, nullptr, this, nullptr);
    delete ui;
}

void ReportAnIssue::setErrCodeAndUrl(int errorCode, const QString &url)
{
    m_errorCode = errorCode;
    m_url = url;
    ui->label->setText(reportData());
}

void ReportAnIssue::setFormat(const QString &format)
{
    m_format = format;
    ui->label->setText(reportData());
}

void ReportAnIssue::setQuality(int quality)
{
    m_quality = quality;
    ui->label->setText(reportData());
}

QString ReportAnIssue::reportData() const
{
    const AppInfo *info = AppInfo::Instance();
    QString version = info->appVersion();
    if (!info->pyVersion().isEmpty())
        version += QLatin1Char('_') + info->pyVersion();
    QStringList lines;
    lines << QStringLiteral("Product: %1 %2 %3")
                 .arg(info->appName(), LRCUrlConfig::Instance()->argPlatformName(), version)
          << QStringLiteral("Os Version: ") + QSysInfo::prettyProductName()
          << QStringLiteral("ErrorCode: ") + QString::number(m_errorCode) << QStringLiteral("Url: ") + m_url
          << QStringLiteral("Format: ") + m_format << QStringLiteral("Quality: ") + QString::number(m_quality);
    if (!m_country.isEmpty() && !m_city.isEmpty())
        lines << QStringLiteral("Country: ") + m_country << QStringLiteral("City: ") + m_city;
    return lines.join(QLatin1Char('\n'));
}

void ReportAnIssue::onCloseBtnClicked()
{
    close();
}

void ReportAnIssue::onSubmitBtnClicked()
{
    ui->reportAnIssure_errorLabel->clear();
    // Blanks count as an address; only an empty field is refused.
    if (ui->emailLineEdit->text().isEmpty()) {
        ui->reportAnIssure_errorLabel->setText(tr("Email can't be empty."));
        return;
    }
    ui->submitBtn->setEnabled(false);
    m_spinner->show();
    m_spinner->raise();
    reportIssue();
}

QString ReportAnIssue::reportUrl() const
{
    return AppUrl::Instance()->addFeedback();
}

void ReportAnIssue::reportIssue()
{
    const QString address = reportUrl();
    QByteArray body;
    reportUrlData(&body, m_errorCode, m_url, ui->questionTextEdit->toPlainText(), ui->emailLineEdit->text(),
                  m_format, m_quality);
    const QUrl url(address);
    if (!url.isValid() || !is_url(address)) {
        qWarning().noquote() << "[ReportAnIssue] no valid feedback address:" << address;
        showEditing(networkErrorText());
        return;
    }
    QNetworkRequest request(url);
    // What a form post carries anyway; said here so the network layer does
    // not warn about it.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A server that takes the report and never answers would leave the
    // form sending for good: the abort finishes the reply as a failure.
    new QReplyTimeout(m_manager.post(request, body), g_replyTimeoutMs);
}

void ReportAnIssue::setReplyTimeoutMs(int ms)
{
    g_replyTimeoutMs = ms;
}

QString ReportAnIssue::systemInfo(int errorCode, const QString &url) const
{
    const AppInfo *info = AppInfo::Instance();
    const QJsonObject object{
        {QStringLiteral("ErrorCode"), errorCode},
        {QStringLiteral("Os Version"), QSysInfo::prettyProductName()},
        {QStringLiteral("Product"), QStringLiteral("%1 %2 %3")
                                        .arg(info->appName(), LRCUrlConfig::Instance()->argPlatformName(),
                                             info->appVersion())},
        {QStringLiteral("Url"), url},
    };
    // The indented writing on one line: every run of white space, inside
    // the values too, becomes one blank.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)).simplified();
}

QByteArray ReportAnIssue::reportUrlData(QByteArray *body, int errorCode, const QString &url,
                                        const QString &description, const QString &email, const QString &format,
                                        int quality) const
{
    // Every value encoded, so that "&", "=", "+", "%" and line breaks in a
    // link or a description arrive as they were written.
    const auto encoded = [](const QString &value) { return QUrl::toPercentEncoding(value); };
    QByteArray data;
    data += "system_info=" + encoded(systemInfo(errorCode, url));
    data += "&description=" + encoded(description);
    data += "&email=" + encoded(email);
    data += "&format=" + encoded(format);
    data += "&quality=" + QByteArray::number(quality);
    if (body)
        *body = data;
    return data;
}

void ReportAnIssue::onNetworkFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        showEditing(networkErrorText());
        return;
    }
    const QByteArray body = reply->readAll().trimmed();
    if (body.isEmpty()) {
        showEditing(networkErrorText());
        return;
    }
    QByteArray logged = body.left(kLoggedReplyBytes);
    if (body.size() > kLoggedReplyBytes)
        logged += " ... (" + QByteArray::number(body.size()) + " bytes)";
    qDebug("[Json]: %s", logged.constData());

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        showEditing(networkErrorText());
        return;
    }
    const QJsonObject code = document.object().value(QLatin1String("code")).toObject();
    const QString error = code.value(QLatin1String("error")).toString();
    const QString message = code.value(QLatin1String("msg")).toString();
    if (error == kAccepted) {
        m_spinner->hide();
        QPointer<ReportAnIssue> self(this);
        AutoCloseMessageBox::show(tr("Success"), geometry(), this, 0, 0, false, true);
        if (!self)
            return;
    } else {
        qDebug().noquote() << "[ReportAnIssue] not taken:" << error << message;
    }
    showEditing();
}

void ReportAnIssue::showEditing(const QString &error)
{
    m_spinner->hide();
    ui->submitBtn->setEnabled(true);
    if (!error.isEmpty())
        ui->reportAnIssure_errorLabel->setText(error);
}

QString ReportAnIssue::networkErrorText() const
{
    return tr("Network error. Please try again.");
}

void ReportAnIssue::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        ui->label->setText(reportData());
        ui->reportAnIssure_errorLabel->clear();
        return;
    }
    QDialog::changeEvent(event);
}

void ReportAnIssue::getCityInfos()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    // In the GUI thread rather than on a pool thread waiting for the answer:
    // the application's end waits for pool threads, and a server that never
    // answers would hold the quit.
    requestCityInfo(application, [](const QString &city, const QString &country) {
        if (city.isEmpty() && country.isEmpty())
            return;
        m_city = city;
        m_country = country;
    });
}
