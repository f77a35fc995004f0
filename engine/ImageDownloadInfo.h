#pragma once

#include <QString>

// What the download model keeps about a picture download until its done
// report arrives, under the picture's download call id. Owned by the model's
// image-record map and deleted when consumed.
struct ImageDownloadInfo
{
    QString filePath;
    QString title;
    QString saveFolder;
    QString relativePath;
    QString sourceUrl;
};
