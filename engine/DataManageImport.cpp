// The import of an older application's store into the download library.
#include "engine/DataManage.h"

#include "core/StoragePath.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

void DataManage::importOldStoreData()
{
    QFile file(StoragePath::oldAppStoreInfoPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray text = file.readAll();
    file.close();
    // The older application wrote its settings as C text.
    const int end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject store = document.object();
    importOldStoreFiles(store.value(QStringLiteral("musicFolderPath")).toString(), FILE_MUSIC);
    importOldStoreFiles(store.value(QStringLiteral("videoFolderPath")).toString(), FILE_VIDEO);
}

void DataManage::importOldStoreFiles(const QString &folder, FILE_TYPE kind)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::NoSort);
    if (files.isEmpty())
        return;
    // Filing a file needs its play length from the download library and the
    // move into the save folder that finished downloads take; neither is
    // part of this model yet, so the files stay where they are.
    qWarning().noquote() << "[DataManage::importOldStoreFiles]" << files.size()
                         << "files of kind" << int(kind) << "left in" << folder
                         << ": filing them into the library is not available";
}
