#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

namespace Ui {
class SearchListItemQualityWd;
}

// One downloadable variant of a parsed link in a parse panel's quality
// list: a slim checkable line with a check mark, the quality text, an
// optional badge (HQ, HD, 2K, 4K), the format and the file size. It carries
// the variant's media URL, the separate audio URL of a video without sound
// and the backup URLs. The lines of one panel share the owner's exclusive
// button group (getButton()), so exactly one variant is chosen.
//
// Everything it shows is data; it has no language handling. GUI thread.
class SearchListItemQualityWd : public QWidget
{
    Q_OBJECT
public:
    explicit SearchListItemQualityWd(QWidget *parent = nullptr);
    ~SearchListItemQualityWd() override;

    // The file extension as the parse answer gives it; call before
    // setTypeAndQuality, which reads it.
    void setFormat(QString ext);
    // Type 1 audio, 2 video, 4 image: sets the type, the lower-cased quality,
    // the badge and the format label. Any other type leaves type, badge and
    // format label as they are; the quality label is set for every type.
    void setTypeAndQuality(int type, bool hd, QString quality);
    // Shows the size in upper case; the size is not kept.
    void setFileSize(QString size);
    void setUrl(QString url) { this->url = url; }
    QString getUrl() const { return url; }
    void setOrginAudioUrl(QString url) { orginAudioUrl = url; }
    QString getOrginAudioUrl() const { return orginAudioUrl; }
    // The extension a download of this line produces: an audio line keeps
    // "m3u8", "m4a" and "mpd" and is converted to "mp3" otherwise; every other
    // line keeps its format.
    QString getFormat() const;
    bool isM3u8Format() const { return format == QLatin1String("m3u8"); }
    bool isMpdFormat() const { return format == QLatin1String("mpd"); }
    bool isM4aFormat() const { return format == QLatin1String("m4a"); }
    // The line's checkable button, for the owner's button group.
    QPushButton *getButton() const;

    // Resource names of the check marks and badges.
    static QString uncheckedMark();
    static QString checkedMark();
    static QString badgePicture(const char *badge);

    int type = 0;          // 1 audio, 2 video, 4 image
    QString quality;       // lower case ("128k", "1080p")
    QString bkUrls;        // backup URLs of a video variant, joined with '"'

private slots:
    void onButtonToggled(bool bToggled);

private:
    void setBadge(const QString &picture);

    Ui::SearchListItemQualityWd *ui;
    QString format;
    QString url;
    QString orginAudioUrl;
};
