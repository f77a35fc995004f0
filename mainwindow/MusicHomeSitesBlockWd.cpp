/*
 * Fetches the list of sites and rebuilds the tiles from it. showData lays out the stored list
 * first, so there is something to see before the network answers, then calls getData, which the
 * timer also calls later. The answer comes back through onPerformRemoteUrl, which chooses between
 * the fresh list and the stored one, saves the choice if it differs and passes it to
 * parseJsonData. The pending flag and the call id tie a request to its answer.
 */
#include "mainwindow/MusicHomeSitesBlockWd.h"
#include "ui_MusicHomeSitesBlockWd.h"

#include "core/Config.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MusicHomeSite.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QShowEvent>
#include <QSpacerItem>

namespace {
int g_requestTimeoutMs = 10000;
} // namespace

void MusicHomeSitesBlockWd::setRequestTimeoutMs(int ms)
{
    g_requestTimeoutMs = ms;
}

MusicHomeSitesBlockWd::MusicHomeSitesBlockWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MusicHomeSitesBlockWd)
{
    ui->setupUi(this);
    m_timer.setObjectName(QStringLiteral("homeSitesRefreshTimer"));
    connect(&m_timer, &QTimer::timeout, this, &MusicHomeSitesBlockWd::onTimeout);
    // The first tick comes only after a full interval, so the first fetch depends on a call to
    // showData or getData.
    m_timer.start(kRefreshMs);
    if (Quarrioutil *wrapper = Quarrioutil::Instance())
        connect(wrapper, &Quarrioutil::sPerformRemoteUrl, this, &MusicHomeSitesBlockWd::onPerformRemoteUrl);
}

MusicHomeSitesBlockWd::~MusicHomeSitesBlockWd()
{
    m_timer.stop();
    delete ui;
}

void MusicHomeSitesBlockWd::showData(const QString &url)
{
    m_url = url;
    const QString cached = Config::Instance()->getHomeSitesData();
    if (!cached.isEmpty() && parse_json(cached, &m_sitesData) == 0)
        parseJsonData(m_sitesData);
    // With a request already in flight this does nothing, and the new address is first used by a
    // later fetch.
    getData();
}

void MusicHomeSitesBlockWd::getData()
{
    // Hidden means hidden itself or never shown, not merely inside a page
    // hidden later.
    if (m_requesting || isHidden() || !m_wasShown)
        return;
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper)
        return;
    m_requesting = true;
    // The body plays no part in a GET. A server that never answers must not
    // stop every later refresh.
    m_callbackId = wrapper->PerformRemoteUrl(m_url, QString(), false, g_requestTimeoutMs);
    qDebug().noquote() << "[MusicHomeSitesBlockWd]" << m_url << " [Sites]" << m_callbackId << " BEGIN";
}

void MusicHomeSitesBlockWd::showEvent(QShowEvent *event)
{
    m_wasShown = true;
    QWidget::showEvent(event);
}

void MusicHomeSitesBlockWd::onTimeout()
{
    getData();
}

void MusicHomeSitesBlockWd::onPerformRemoteUrl(int callbackId, int httperror, QString response)
{
    if (callbackId != m_callbackId)
        return;
    qDebug().noquote() << "[MusicHomeSitesBlockWd]" << callbackId << " END [" << httperror << "]"
                       << response.left(2000);
    // Cleared ahead of every return below, so a failed answer does not block the next fetch.
    m_requesting = false;
    const QString cached = Config::Instance()->getHomeSitesData();

    // The download library's own failure: nothing is shown anew.
    if (httperror == 6) {
        // The tiles already laid out stay, and the stored list is not consulted.
        emit sShowNetworkError();
        return;
    }

    bool taken = false;
    if (httperror == 200) {
        QJsonObject answer;
        if (parse_json(response, &answer) == 0) {
            const QJsonValue data = answer.value(QStringLiteral("data"));
            if (data.isObject() && !data.toObject().isEmpty()) {
                m_sitesData = data.toObject();
                taken = true;
            }
        }
    }
    if (!taken) {
        // Reached on any other status, on unreadable JSON and on a missing or empty "data" object.
        // Emptying the member first keeps an earlier answer from passing for the stored list.
        m_sitesData = QJsonObject();
        parse_json(cached, &m_sitesData);
        if (m_sitesData.isEmpty()) {
            emit sShowNetworkError();
            return;
        }
    }

    const QString text = QString::fromUtf8(QJsonDocument(m_sitesData).toJson());
    // Compares the serialized text, so an unchanged list causes no write to the configuration.
    if (text != cached)
        Config::Instance()->setHomeSitesData(text);
    parseJsonData(m_sitesData);
    emit sHideNetworkError();
}

void MusicHomeSitesBlockWd::parseJsonData(const QJsonObject &data)
{
    // Deleting a tile also removes its item from the layout, which leaves the spacer for the loop
    // below.
    const QList<MusicHomeSite *> old = findChildren<MusicHomeSite *>();
    for (MusicHomeSite *site : old)
        delete site;
    // The spacer below the last row goes too; the new one is added below.
    for (int i = ui->horizontalLayout_2->count() - 1; i >= 0; --i) {
        // Counting down keeps the remaining indexes valid after an item is taken out.
        QLayoutItem *item = ui->horizontalLayout_2->itemAt(i);
        if (item->spacerItem())
            delete ui->horizontalLayout_2->takeAt(i);
    }

    QJsonArray sites = data.value(StoragePath::getLang()).toArray();
    if (sites.isEmpty())
        sites = data.value(QStringLiteral("en")).toArray();

    for (int i = 0; i < sites.size(); ++i) {
        const QJsonObject site = sites.at(i).toObject();
        auto *tile = new MusicHomeSite(this);
        tile->setName(site.value(QStringLiteral("name")).toString());
        tile->setUrl(site.value(QStringLiteral("url")).toString());
        tile->setIcon(site.value(QStringLiteral("icon")).toString());
        // Fills row by row: with eight columns, the tile at index 10 goes to row 1, column 2.
        ui->horizontalLayout_2->addWidget(tile, i / kColumns, i % kColumns);
    }
    // Always below the last row of tiles.
    ui->horizontalLayout_2->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding),
                                    sites.size() / 3 + 1, 0);
}
