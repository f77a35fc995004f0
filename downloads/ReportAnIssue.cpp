#include "downloads/ReportAnIssue.h"

#include "core/SystemHelpers.h"

#include <QCoreApplication>

QString ReportAnIssue::m_city;
QString ReportAnIssue::m_country;

ReportAnIssue::ReportAnIssue(QWidget *parent)
    : QDialog(parent)
{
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
