#pragma once

#include <QJsonObject>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace Ui {
class MusicHomeSitesBlockWd;
}

// The popular-sites grid of the downloader home page: one MusicHomeSite
// tile per site, eight to a row, for the interface language (English when
// that language has no list). The list is fetched as JSON
// {"data": {"<language>": [{"name", "url", "icon"}, ...]}}; the last good
// "data" object is kept in the configuration ("home_sites_data") and laid
// out when a fetch fails. A grid that is hidden, or was never shown, fetches
// nothing (a grid inside a page that was never shown is not hidden in Qt's
// sense, so being shown once is tracked here); a shown one fetches again
// every six minutes.
//
// Every answer of Quarrioutil::sPerformRemoteUrl reaches every grid; each
// keeps only the answer to its own request. Until a request in flight is
// answered, no other is sent; one that has not ended within its time limit
// (10000 ms) is aborted and answered as a failed one. GUI thread.
class MusicHomeSitesBlockWd : public QWidget
{
    Q_OBJECT
public:
    // Tiles in a row.
    static const int kColumns = 8;
    // Refresh interval of the list.
    static const int kRefreshMs = 360000;

    explicit MusicHomeSitesBlockWd(QWidget *parent = nullptr);
    ~MusicHomeSitesBlockWd() override;

    // Lays out the cached list (when there is one) and fetches the list
    // from `url`.
    void showData(const QString &url);
    // Replaces the tiles by those of `data` (the "data" object).
    void parseJsonData(const QJsonObject &data);

    bool isRequestPending() const { return m_requesting; }
    // Test seam: the request's time limit.
    static void setRequestTimeoutMs(int ms);
    // The call id of the last request; -1 before the first.
    int callbackId() const { return m_callbackId; }
    const QTimer &refreshTimer() const { return m_timer; }

public slots:
    // Fetches the list now, unless a request is in flight or the grid is
    // hidden or was never shown.
    void getData();

signals:
    // No list can be shown.
    void sShowNetworkError();
    // A list was laid out.
    void sHideNetworkError();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void onTimeout();
    void onPerformRemoteUrl(int callbackId, int httperror, QString response);

private:
    Ui::MusicHomeSitesBlockWd *ui;
    QTimer m_timer;
    QJsonObject m_sitesData;
    int m_callbackId = -1;
    QString m_url;
    bool m_requesting = false;
    bool m_wasShown = false;
};
