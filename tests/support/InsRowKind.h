/*
 * Packs captureless lambdas and a few settings into one RowKind, so that code knowing just
 * BaseSearchItemObject can make and drive a SearchInsListItemWd. A hit's JSON keys decide which
 * setters run.
 */
#pragma once

// How a search page makes and fills the post result row, for the
// search-page fixture: its display setters in the page's order, fed from
// the cached hit, the select-all state and the row number.

#include "search/items/SearchInsListItemWd.h"
#include "tests/support/SearchPageFixture.h"

#include <QJsonArray>
#include <QJsonObject>

inline SearchPageFixture::RowKind insRowKind()
{
    SearchPageFixture::RowKind kind;
    kind.sizeHint = QSize(0, 114);
    kind.create = [](int, QListWidgetItem *item, ListItemPrivateData *record, QWidget *page) {
        return new SearchInsListItemWd(item, record, page);
    };
    kind.setDisplay = [](BaseSearchItemObject *base, const QJsonObject &hit) {
        // The cast is unchecked: it holds only for rows that this kind's create made.
        auto *row = static_cast<SearchInsListItemWd *>(base);
        // A key the hit lacks gives an empty string, so its setter still runs.
        const auto text = [&hit](const char *key) { return hit.value(QLatin1String(key)).toString(); };
        const int bit = hit.value(QLatin1String("bit")).toInt();
        // A hit not marked as parsed skips this block, leaving note, size, extension and download
        // entries unset here.
        if (hit.value(QLatin1String("isParsed")).toBool()) {
            row->setIsParsed(true);
            row->setFormatNote(text("formatNote"));
            row->setFileSize(text("fileSize"));
            row->setExt(text("ext"));
            const QJsonObject info = hit.value(QLatin1String("download_info")).toObject();
            // With bit 2 the row gets the "videos" array and showQuickBtn(true), with bit 4
            // "images" and false; another value, or a missing bit read as 0, calls neither setter.
            if (bit == 2) {
                QJsonArray entries = info.value(QLatin1String("videos")).toArray();
                row->setDownloadInfo(entries);
                row->showQuickBtn(true);
            } else if (bit == 4) {
                QJsonArray entries = info.value(QLatin1String("images")).toArray();
                row->setDownloadInfo(entries);
                row->showQuickBtn(false);
            }
        }
        row->setTitle(text("title"));
        row->setViewLabel(text("publishedAt"));
        row->setDuration(text("duration"));
        row->setThumbnail(text("thumbnail"));
        row->setUrl(text("url"));
        row->setPlayer(text("player"));
        row->setFormat(text("format"));
        row->setBit(bit);
    };
    kind.setChecked = [](BaseSearchItemObject *row, bool checked) {
        static_cast<SearchInsListItemWd *>(row)->onChecked(checked);
    };
    kind.setRowIndex = [](BaseSearchItemObject *row, int index) {
        static_cast<SearchInsListItemWd *>(row)->setRow(index);
    };
    kind.alwaysTakesSelectAll = true;
    return kind;
}
