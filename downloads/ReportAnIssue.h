#pragma once

#include "core/CappedNetworkAccessManager.h"

#include <QByteArray>
#include <QDialog>
#include <QNetworkAccessManager>
#include <QString>

class QNetworkReply;
class QPushButton;
class StdLoading;

namespace Ui {
class ReportAnIssue;
}

// The form with which the user reports a failed download. The failed task's
// code, link, format and quality fill its report box; the user adds a
// description and a contact address, and Submit posts all of it to the
// backend's feedback address. The caller runs it modally and frees it; a
// report that went through leaves it open. At start-up it looks up the city
// and country of the public address once, for every report of the run.
//
// Two states: Editing (Submit enabled, spinner hidden) and Sending (Submit
// disabled, spinner shown), from a Submit with an address until the reply,
// or the failure to send, is handled. GUI thread.
class ReportAnIssue : public QDialog
{
    Q_OBJECT
public:
    explicit ReportAnIssue(QWidget *parent = nullptr);
    ~ReportAnIssue() override;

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

    // Builds the request body from the stored values and the two fields and
    // posts it to reportUrl(); an address that is no link sends nothing and
    // goes back to Editing with the network error line. A request that has
    // not ended within its time limit (10000 ms) is aborted and ends as a
    // failed one.
    void reportIssue();
    // Test seam: the report's time limit.
    static void setReplyTimeoutMs(int ms);
    // The feedback address.
    QString reportUrl() const;
    // Fills `body` with the form body, every value percent-encoded, and
    // returns it: "system_info", "description", "email", "format" and
    // "quality", in that order.
    QByteArray reportUrlData(QByteArray *body, int errorCode, const QString &url, const QString &description,
                             const QString &email, const QString &format, int quality) const;
    // The "system_info" value before encoding: error code, system, product
    // and link as one line of JSON.
    QString systemInfo(int errorCode, const QString &url) const;

    // Starts the look-up and returns at once. The request runs in the GUI
    // thread, which alone reads and writes the two strings; they stay empty
    // until the answer arrives. A quit does not wait for it.
    static void getCityInfos();

    static QString m_city;
    static QString m_country;

public slots:
    void onCloseBtnClicked();
    void onSubmitBtnClicked();
    void onNetworkFinished(QNetworkReply *reply);

protected:
    void changeEvent(QEvent *event) override;

private:
    // Back to Editing, with `error` in the error line.
    void showEditing(const QString &error = QString());
    QString networkErrorText() const;

    Ui::ReportAnIssue *ui;
    StdLoading *m_spinner = nullptr;
    QPushButton *m_closeBtn = nullptr;
    int m_errorCode = 0;
    QString m_url;
    QString m_format;
    int m_quality = 0;
    CappedNetworkAccessManager m_manager;
};
