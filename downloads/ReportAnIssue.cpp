#include "downloads/ReportAnIssue.h"

#include "core/SystemHelpers.h"

#include <QCoreApplication>
#include <QThreadPool>

QString ReportAnIssue::m_city;
QString ReportAnIssue::m_country;

ReportAnIssue::ReportAnIssue(QWidget *parent)
    : QDialog(parent)
{
}

void ReportAnIssue::getCityInfos()
{
    QThreadPool::globalInstance()->start([] {
        QString city;
        QString country;
        geCityInfo(city, country);
        if (city.isEmpty() && country.isEmpty())
            return;
        // The strings belong to the GUI thread, which reads them for every
        // report; the answer is handed over there instead of written here.
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(application, [city, country] {
            m_city = city;
            m_country = country;
        }, Qt::QueuedConnection);
    });
}
