/*
 * Builds a RowKind whose callbacks treat the generic row as a SearchListItemWd. Their casts are
 * unchecked and hold only because create() makes exactly that class, so the callbacks must not be
 * combined with another create(). SearchPageFixture::showHit runs them while building a row, and
 * the connection made in connect keeps the downloaded tag current afterwards.
 */
#pragma once

// How a search page makes and fills the standard result row, for the
// search-page fixture: the page's connections, its display setters in the
// page's order (fed from the cached hit) and the check state.

#include "search/items/SearchListItemWd.h"
#include "search/page/SearchPage.h"
#include "tests/support/SearchPageFixture.h"

#include <QJsonObject>

inline SearchPageFixture::RowKind standardRowKind()
{
    SearchPageFixture::RowKind kind;
    kind.sizeHint = QSize(0, 117);
    kind.create = [](int siteType, QListWidgetItem *item, ListItemPrivateData *record, QWidget *page) {
        return new SearchListItemWd(siteType, item, record, page);
    };
    kind.connect = [](SearchPageFixture *page, BaseSearchItemObject *row) {
        QObject::connect(page, &SearchPageFixture::sUpdateRepeatDownState, static_cast<SearchListItemWd *>(row),
                         &SearchListItemWd::onUpdateRepeatDownTag);
    };
    kind.setDisplay = [](BaseSearchItemObject *base, const QJsonObject &hit) {
        auto *row = static_cast<SearchListItemWd *>(base);
        // A missing key reads as an empty string, and so does a value that is not a JSON string,
        // such as a number.
        const auto text = [&hit](const char *key) { return hit.value(QLatin1String(key)).toString(); };
        // A hit not yet parsed skips these setters, so the row keeps its initial values for them.
        if (hit.value(QLatin1String("isParsed")).toBool()) {
            row->setIsParsed(true);
            row->setFormatNote(text("formatNote"));
            row->setFileSize(text("fileSize"));
            row->setExt(text("ext"));
            const int bit = hit.value(QLatin1String("bit")).toInt();
            // Bit 2 takes the "videos" array and bit 4 the "images" array; with other values the
            // download info stays unset.
            if (bit == 2 || bit == 4) {
                QJsonArray entries = hit.value(QLatin1String("download_info")).toObject()
                                         .value(QLatin1String(bit == 2 ? "videos" : "images")).toArray();
                row->setDownloadInfo(entries);
            }
        }
        // The row index is set here, so setRowIndex stays empty and showHit skips it.
        row->setRow(hit.value(QLatin1String("row")).toInt());
        row->setTitle(text("title").simplified());
        row->setViewLabel(SearchPage::viewLine(text("creator"), text("viewCount"), text("publishedAt")));
        row->setUrl(text("url"));
        // "is_short" of the site, when it has one, wins over the page's
        // own "/shorts" test.
        const QLatin1String shortKey = hit.contains(QLatin1String("is_short")) ? QLatin1String("is_short")
                                                                                : QLatin1String("isShort");
        row->setDuration(text("duration"), hit.value(shortKey).toBool());
        row->setThumbnail(text("thumbnail"));
        row->setPlayer(text("player"));
        row->setFormat(text("format"));
        row->setBit(hit.value(QLatin1String("bit")).toInt());
    };
    // alwaysTakesSelectAll stays false, so a record that stopped following select-all passes its
    // own state.
    kind.setChecked = [](BaseSearchItemObject *row, bool checked) {
        static_cast<SearchListItemWd *>(row)->setChecked(checked);
    };
    kind.setRepeatDown = [](BaseSearchItemObject *row, bool downloaded) {
        static_cast<SearchListItemWd *>(row)->setRepeatDown(downloaded);
    };
    return kind;
}
