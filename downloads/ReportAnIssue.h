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

    // Starts the look-up and returns at once. The request runs in the GUI
    // thread, which alone reads and writes the two strings; they stay empty
    // until the answer arrives. A quit does not wait for it.
    static void getCityInfos();

    static QString m_city;
    static QString m_country;
};
