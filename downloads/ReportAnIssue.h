#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The form with which the user reports a failed download. The failed task's
// code, link, format and quality fill its report box; the caller runs it
// modally and frees it. At start-up it looks up the city and country of the
// public address once, for every report of the run. GUI thread.
class ReportAnIssue : public QDialog
{
    Q_OBJECT
public:
    explicit ReportAnIssue(QWidget *parent = nullptr);

    // Each setter stores its values and fills the report box again.
    void setErrCodeAndUrl(int errorCode, const QString &url);
    void setFormat(const QString &format);
    void setQuality(int quality);

    int errorCode() const { return m_errorCode; }
    QString url() const { return m_url; }
    QString format() const { return m_format; }
    int quality() const { return m_quality; }

    // The report box's text, one "Name: value" line each.
    QString reportData() const;

    // Starts the look-up and returns at once. The request runs in the GUI
    // thread, which alone reads and writes the two strings; they stay empty
    // until the answer arrives. A quit does not wait for it.
    static void getCityInfos();

    static QString m_city;
    static QString m_country;

public slots:
    void onCloseBtnClicked();

private:
    QLabel *m_reportBox = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    int m_errorCode = 0;
    QString m_url;
    QString m_format;
    int m_quality = 0;
};
