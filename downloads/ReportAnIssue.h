#pragma once

#include <QDialog>
#include <QString>

// The form with which the user reports a failed download. At start-up it
// looks up the city and country of the public address once, for every
// report of the run.
class ReportAnIssue : public QDialog
{
    Q_OBJECT
public:
    explicit ReportAnIssue(QWidget *parent = nullptr);

    // Starts the look-up on the global thread pool and returns at once. The
    // answer is handed to the GUI thread, which alone reads and writes the
    // two strings; they stay empty until it arrives.
    static void getCityInfos();

    static QString m_city;
    static QString m_country;
};
