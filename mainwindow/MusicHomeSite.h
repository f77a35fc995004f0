#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace Ui {
class MusicHomeSite;
}

// One tile of the popular-sites grid: the site's icon above its name. The
// icon shows a default picture until the thumbnail loader delivers the
// site's own; a click opens the site in the built-in site browser.
// GUI thread.
class MusicHomeSite : public QWidget
{
    Q_OBJECT
public:
    explicit MusicHomeSite(QWidget *parent = nullptr);
    ~MusicHomeSite() override;

    void setName(QString name);
    void setUrl(QString url);
    // Shows the default icon and asks the thumbnail loader for `url`.
    void setIcon(QString url);

    QString name() const;
    QString url() const { return m_url; }
    // The thumbnail request this tile waits for; -1 before setIcon.
    int iconRequestId() const { return m_iconRequestId; }

private slots:
    void onBtnClicked();
    void onUpdateImage(int callbackId, QImage img);

private:
    Ui::MusicHomeSite *ui;
    int m_iconRequestId = -1;
    QString m_url;
};
