#include "downloads/ReportAnIssue.h"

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
    // SEAM: geCityInfo(city, country) once the system helpers are on main.
}
