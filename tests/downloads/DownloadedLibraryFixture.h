#pragma once

// The downloaded library's views over the real download model and
// database: finished records with real files in a temporary save folder,
// the scriptable fake download library underneath the model, and the
// desktop's "file" and "https" openings recorded instead of performed.

#include "core/StoragePath.h"
#include "downloads/DownloadedRows.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/ModalAnswerer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QPair>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The file ids of a list widget's rows, top to bottom.
inline QList<int> rowIds(const QListWidget *list)
{
    QList<int> ids;
    for (int row = 0; row < list->count(); ++row)
        ids << DownloadedRows::fileIdOfRow(list, row);
    return ids;
}

// The number a row shows ("01" for the first).
inline QString numberOf(const QListWidget *list, int row)
{
    QWidget *widget = list->itemWidget(list->item(row));
    auto *label = widget ? widget->findChild<QLabel *>(QStringLiteral("downloadedIndex")) : nullptr;
    return label ? label->text() : QString();
}

// What a search list shows while its search is up, as the search left it:
// the records it found, in library order, each numbered as found ("01" for
// the first). A record that leaves the library leaves them (its first
// entry) and the others keep their numbers; a record that arrives is not
// one of them until the next search.
class FoundRecords
{
public:
    void search(const QList<LibraryItemPtr> &records, const QString &text)
    {
        m_found.clear();
        for (const LibraryItemPtr &record : records) {
            if (record->title.contains(text, Qt::CaseInsensitive))
                m_found.append({record->fileId, m_found.size() + 1});
        }
    }
    void remove(int fileId)
    {
        for (int i = 0; i < m_found.size(); ++i) {
            if (m_found.at(i).first == fileId) {
                m_found.removeAt(i);
                return;
            }
        }
    }
    int size() const { return m_found.size(); }
    int idAt(int i) const { return m_found.at(i).first; }

    // Empty when the rows of `list` show a run of the found records, in
    // order, each row that carries its widget (a list that keeps widgets
    // only on the rows that show has rows without) with the number it was
    // found with; else what differs.
    QString differenceFrom(const QListWidget *list) const
    {
        const QList<int> ids = rowIds(list);
        int first = 0;
        while (!ids.isEmpty() && first < m_found.size() && m_found.at(first).first != ids.first())
            ++first;
        for (int row = 0; row < ids.size(); ++row) {
            if (first + row >= m_found.size() || m_found.at(first + row).first != ids.at(row))
                return QStringLiteral("row %1 shows record %2").arg(row).arg(ids.at(row));
            const int number = m_found.at(first + row).second;
            const QString expected = number < 10 ? QStringLiteral("0%1").arg(number) : QString::number(number);
            if (list->itemWidget(list->item(row)) && numberOf(list, row) != expected)
                return QStringLiteral("row %1 numbered %2, not %3").arg(row).arg(numberOf(list, row), expected);
        }
        return QString();
    }

private:
    // File id, number as found.
    QList<QPair<int, int>> m_found;
};

class DownloadedLibraryFixture
{
public:
    FakeLibraryModel world;
    DataManage *model = nullptr;
    std::unique_ptr<QTemporaryDir> dir;
    QString save; // with a trailing "/"
    int location = 0;
    TestSupport::UrlCatcher opened;

    // initTestCase
    void start()
    {
        world.startWrapper();
        qRegisterMetaType<QVector<int>>("QVector<int>");
        qRegisterMetaType<LibraryItemPtr>("LibraryItemPtr");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "openUrl");
    }

    // init: an empty library in a new save folder.
    bool begin()
    {
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            return false;
        save = dir->path() + QStringLiteral("/Songvane/");
        QDir().mkpath(save);
        location = StoragePath::Instance()->useLocationAndGetId(save);
        opened.urls.clear();
        if (!Database::Instance()->exec(QStringLiteral("DELETE FROM library"))
            || !Database::Instance()->exec(QStringLiteral("DELETE FROM playlist")))
            return false;
        model = world.startModel();
        return location > 0;
    }

    // cleanup
    void end()
    {
        world.stopModel();
        model = nullptr;
        dir.reset();
    }

    // cleanupTestCase
    void stop()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QVERIFY(world.stopWrapper());
    }

    // A finished record of `kind` with its file at `relative` under the save
    // folder (the file is written unless `withFile` is false); its row id.
    int add(const QString &title, int kind, QString relative = QString(), bool withFile = true,
            int quality = 0)
    {
        if (relative.isEmpty())
            relative = QStringLiteral("files/%1.%2").arg(m_next++).arg(extensionOf(kind));
        if (withFile) {
            QDir().mkpath(QFileInfo(save + relative).path());
            QFile file(save + relative);
            if (!file.open(QIODevice::WriteOnly) || file.write("bytes") != 5)
                return -1;
        }
        return Database::Instance()->libraryInsert(
            title, 5, QFileInfo(relative).suffix(), QString(), kind, location, relative,
            QStringLiteral("00:01"), quality, QString(),
            QStringLiteral("https://page.example/") + QString::number(m_next), FILE_STATE_NEW);
    }

    // `count` records of `kind` titled "<prefix> 1" (the oldest) to
    // "<prefix> count".
    QList<int> addMany(int count, int kind, const QString &prefix)
    {
        QList<int> ids;
        for (int i = 1; i <= count; ++i)
            ids << add(QStringLiteral("%1 %2").arg(prefix).arg(i), kind);
        return ids;
    }

    // The present records of the library, newest first, as the library load
    // at start-up reads them.
    static QList<LibraryItemPtr> library()
    {
        const QVector<LibraryItemPtr> rows =
            Database::Instance()->librarysGet(DataManage::presentLibraryStatement());
        return QList<LibraryItemPtr>(rows.begin(), rows.end());
    }

    static bool present(int fileId) { return !Database::Instance()->libraryGetByFileId(fileId).isNull(); }

private:
    static QString extensionOf(int kind)
    {
        if (kind & FILE_MUSIC)
            return QStringLiteral("mp3");
        if (kind & FILE_VIDEO)
            return QStringLiteral("mp4");
        if (kind & FILE_PHOTO)
            return QStringLiteral("jpg");
        return QStringLiteral("vtt");
    }

    int m_next = 1;
};
