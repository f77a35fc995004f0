/*
 * Shows one variant and keeps what a download of it needs. The owner calls setFormat, then
 * setTypeAndQuality, which derives badge and label from the stored format. The button's toggled
 * signal repaints the check mark, so the mark follows the owner's group without further calls.
 */
#include "search/items/SearchListItemQualityWd.h"
#include "ui_SearchListItemQualityWd.h"

#include "core/InitSkin.h"

#include <QPixmap>

SearchListItemQualityWd::SearchListItemQualityWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SearchListItemQualityWd)
{
    ui->setupUi(this);
    ui->checkLabel->setPixmap(QPixmap(uncheckedMark()));
    ui->hqLabel->setPixmap(QPixmap());
    // toggled also fires when the group unchecks the line, which a click signal would not do.
    connect(ui->button, &QPushButton::toggled, this, &SearchListItemQualityWd::onButtonToggled);
}

SearchListItemQualityWd::~SearchListItemQualityWd()
{
    delete ui;
}

QString SearchListItemQualityWd::uncheckedMark()
{
    return QStringLiteral(":/image/checkable@2x.png");
}

QString SearchListItemQualityWd::checkedMark()
{
    return QStringLiteral(":/image/checked@2x_%1.png").arg(brandKey());
}

QString SearchListItemQualityWd::badgePicture(const char *badge)
{
    return QStringLiteral(":/image/quality_%1@2x.png").arg(QLatin1String(badge));
}

void SearchListItemQualityWd::setFormat(QString ext)
{
    format = ext;
}

void SearchListItemQualityWd::setBadge(const QString &picture)
{
    ui->hqLabel->setPixmap(QPixmap(picture));
}

void SearchListItemQualityWd::setTypeAndQuality(int type, bool hd, QString quality)
{
    // Lower case comes first, since the comparisons below expect it: "1440P" becomes "1440p" and
    // matches.
    this->quality = quality.toLower();
    switch (type) {
    case 1:
        this->type = 1;
        if (hd)
            setBadge(badgePicture("HQ"));
        // An m3u8 audio is labelled MP3, while getFormat still returns "m3u8" for it.
        ui->formatLabel->setText(format == QLatin1String("m3u8") ? QStringLiteral("MP3") : format.toUpper());
        break;
    case 2:
        this->type = 2;
        if (hd)
            setBadge(badgePicture("HD"));
        // A resolution badge replaces the HD one set just before: hd with "2160p" ends with the 4K
        // picture.
        if (this->quality == QLatin1String("1440p"))
            setBadge(badgePicture("2K"));
        else if (this->quality == QLatin1String("2160p"))
            setBadge(badgePicture("4K"));
        ui->formatLabel->setText(format == QLatin1String("m3u8") || format == QLatin1String("mpd")
                                     ? QStringLiteral("MP4")
                                     : format.toUpper());
        break;
    case 4:
        this->type = 4;
        ui->formatLabel->setText(format.toUpper());
        break;
    default:
        break;
    }
    ui->qualityLabel->setText(this->quality);
}

void SearchListItemQualityWd::setFileSize(QString size)
{
    ui->sizeLabel->setText(size.toUpper());
}

QString SearchListItemQualityWd::getFormat() const
{
    // For audio, "webm" gives "mp3" and "m4a" stays; a webm video keeps "webm".
    if (type != 1)
        return format;
    if (format == QLatin1String("m3u8") || format == QLatin1String("m4a") || format == QLatin1String("mpd"))
        return format;
    return QStringLiteral("mp3");
}

QPushButton *SearchListItemQualityWd::getButton() const
{
    return ui->button;
}

void SearchListItemQualityWd::onButtonToggled(bool bToggled)
{
    ui->checkLabel->setPixmap(QPixmap(bToggled ? checkedMark() : uncheckedMark()));
}
