#include "downloads/ReportAnIssue.h"

#include "core/AppInfo.h"
#include "core/SystemHelpers.h"
#include "lyrics/LRCUrlConfig.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QSysInfo>
#include <QVBoxLayout>

QString ReportAnIssue::m_city;
QString ReportAnIssue::m_country;

ReportAnIssue::ReportAnIssue(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Form"));
    resize(500, 492);
    setMaximumWidth(500);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 10);
    layout->setSpacing(2);
    auto *title = new QLabel(tr("Report an issue"), this);
    title->setObjectName(QStringLiteral("not_files_yet_label"));
    title->setAlignment(Qt::AlignCenter);
    title->setMinimumHeight(50);
    layout->addWidget(title);
    m_reportBox = new QLabel(this);
    m_reportBox->setObjectName(QStringLiteral("label"));
    m_reportBox->setStyleSheet(QStringLiteral("font-size: 12px; color: #9C9C9C; background: #F0F0F0; "
                                              "border: 1px solid #C5C5C5; padding: 10px 8px;"));
    m_reportBox->setWordWrap(false);
    layout->addWidget(m_reportBox);
    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    m_cancelBtn = new QPushButton(tr("Cancel"), this);
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    m_cancelBtn->setMinimumSize(120, 40);
    m_cancelBtn->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_cancelBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_reportBox->setText(reportData());
    connect(m_cancelBtn, &QPushButton::clicked, this, &ReportAnIssue::onCloseBtnClicked);
}

void ReportAnIssue::setErrCodeAndUrl(int errorCode, const QString &url)
{
    m_errorCode = errorCode;
    m_url = url;
    m_reportBox->setText(reportData());
}

void ReportAnIssue::setFormat(const QString &format)
{
    m_format = format;
    m_reportBox->setText(reportData());
}

void ReportAnIssue::setQuality(int quality)
{
    m_quality = quality;
    m_reportBox->setText(reportData());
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
