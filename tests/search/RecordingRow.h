#pragma once

// A result row that only records what the row base and the search page ask
// of it: every call of its operations goes into its own list and, named
// after the row ("row3.stopParse"), into a log the rows of a test share.
// Each call also notes whether the row's own lock was held meanwhile.

#include "search/items/BaseSearchItemObject.h"
#include "tests/support/SearchPageFixture.h"

#include <QJsonObject>
#include <QMutex>
#include <QStringList>

#include <functional>

class RecordingRow : public BaseSearchItemObject
{
public:
    RecordingRow(int siteType, QListWidgetItem *item, ListItemPrivateData *data, QWidget *parent,
                 QStringList *log = nullptr)
        : BaseSearchItemObject(siteType, item, data, parent)
        , log(log)
    {
    }

    void setBatchState(bool on) override
    {
        note(on ? QStringLiteral("setBatchState(true)") : QStringLiteral("setBatchState(false)"));
        BaseSearchItemObject::setBatchState(on);
    }
    void stopPlaying() override
    {
        note(QStringLiteral("stopPlaying"));
        if (whenStopPlaying)
            whenStopPlaying(this);
    }
    void stopParse() override
    {
        note(QStringLiteral("stopParse"));
        if (whenStopParse)
            whenStopParse(this);
    }
    void initUiDetail() override { note(QStringLiteral("initUiDetail")); }
    void resizeItem() override { note(QStringLiteral("resizeItem")); }
    void itemClicked() override { note(QStringLiteral("itemClicked")); }
    void refreshBatchState() override { note(QStringLiteral("refreshBatchState")); }

    // What the page sets through the row kind below.
    void note(const QString &call)
    {
        if (takeOverMutex()->tryLock())
            takeOverMutex()->unlock();
        else
            lockHeld = true;
        calls << call;
        if (log)
            log->append(objectName() + QLatin1Char('.') + call);
    }

    // Rows of this class for the search-page fixture; each is named "row" +
    // its uuid, and the page's setters land in the log as well. With the
    // downloaded tag the page asks the download library about every row.
    static SearchPageFixture::RowKind kind(QStringList *log = nullptr, bool withDownloadedTag = false)
    {
        SearchPageFixture::RowKind kind;
        kind.create = [log](int siteType, QListWidgetItem *item, ListItemPrivateData *record, QWidget *page) {
            auto *row = new RecordingRow(siteType, item, record, page, log);
            row->note(QStringLiteral("constructed"));
            return row;
        };
        kind.setDisplay = [](BaseSearchItemObject *row, const QJsonObject &hit) {
            row->setObjectName(QStringLiteral("row%1").arg(row->uuid()));
            auto *own = static_cast<RecordingRow *>(row);
            own->title = hit.value(QLatin1String("title")).toString();
            own->note(QStringLiteral("display"));
        };
        kind.setChecked = [](BaseSearchItemObject *row, bool checked) {
            auto *own = static_cast<RecordingRow *>(row);
            own->checked = checked;
            own->note(checked ? QStringLiteral("checked(true)") : QStringLiteral("checked(false)"));
        };
        kind.setRowIndex = [](BaseSearchItemObject *row, int index) {
            auto *own = static_cast<RecordingRow *>(row);
            own->rowIndex = index;
            own->note(QStringLiteral("rowIndex(%1)").arg(index));
        };
        if (withDownloadedTag) {
            kind.setRepeatDown = [](BaseSearchItemObject *row, bool downloaded) {
                auto *own = static_cast<RecordingRow *>(row);
                own->repeatDown = downloaded;
                own->note(QStringLiteral("repeatDown"));
            };
        }
        return kind;
    }

    using BaseSearchItemObject::takeOverMutex;

    QStringList *log;
    QStringList calls;
    bool lockHeld = false;
    std::function<void(RecordingRow *)> whenStopPlaying;
    std::function<void(RecordingRow *)> whenStopParse;
    QString title;
    bool checked = false;
    int rowIndex = -1;
    bool repeatDown = false;
};
