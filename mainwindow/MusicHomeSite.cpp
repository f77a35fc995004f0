/*
 * Fills one tile of the sites grid and handles its two events. Setting the icon puts up the
 * default picture and remembers the id of the thumbnail request; the loader's signal reaches every
 * tile, so that id picks out the tile's own image. A click hands the stored link to the Pages hub,
 * which passes it on as a signal.
 */
#include "mainwindow/MusicHomeSite.h"
#include "ui_MusicHomeSite.h"

#include "core/GAnalytics.h"
#include "engine/Search.h"
#include "mainwindow/Pages.h"
#include "widgets/OutsideText.h"

#include <QGraphicsDropShadowEffect>
#include <QPixmap>

namespace {
const char *const kDefaultIcon = ":/image/home_page_default_site_icon.png";
} // namespace

MusicHomeSite::MusicHomeSite(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MusicHomeSite)
{
    ui->setupUi(this);
    connect(ui->homeSite, &QPushButton::clicked, this, &MusicHomeSite::onBtnClicked);
    // Answers come from the loader thread, queued.
    connect(Search::Instance(), &Search::sUpdateImage, this, &MusicHomeSite::onUpdateImage);
}

MusicHomeSite::~MusicHomeSite()
{
    delete ui;
}

void MusicHomeSite::setName(QString name)
{
    // The site's name comes with the server's list.
    OutsideText::setLabel(ui->homeSiteTitle, name);
}

QString MusicHomeSite::name() const
{
    return ui->homeSiteTitle->text();
}

void MusicHomeSite::setUrl(QString url)
{
    m_url = url;
}

void MusicHomeSite::setIcon(QString url)
{
    ui->homeSiteIcon->setPixmap(QPixmap(QString::fromLatin1(kDefaultIcon)));
    // A later call overwrites the id, so an answer carrying an earlier, different id is ignored by
    // onUpdateImage.
    m_iconRequestId = Search::Instance()->downloadThumbnail(url);

    auto *shadow = new QGraphicsDropShadowEffect(ui->homeSiteIcon);
    shadow->setBlurRadius(16);
    shadow->setColor(QColor(0, 0, 0, 60));
    shadow->setOffset(2, 4);
    // The label takes ownership of the effect and deletes the one set before it.
    ui->homeSiteIcon->setGraphicsEffect(shadow);
}

void MusicHomeSite::onBtnClicked()
{
    Pages::Instance()->browseUrl(m_url, false);
    GAnalytics::instance()->sendEvent(QStringLiteral("sites_click"));
}

void MusicHomeSite::onUpdateImage(int callbackId, QImage img)
{
    if (callbackId != m_iconRequestId)
        return;
    ui->homeSiteIcon->setPixmap(QPixmap::fromImage(img));
}
