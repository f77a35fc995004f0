#pragma once

#include <QObject>
#include <QString>

// Remembers the folder the user last added audio files from (the settings
// key "lastFileDir"). GUI thread.
class ID3Config : public QObject
{
    Q_OBJECT
public:
    // Created on the first call (no lock), never freed.
    static ID3Config *instance();

    // The remembered folder; on first use the user's Music folder, which is
    // then remembered.
    QString lastAddFileDir();
    void setLastAddFileDir(QString dir);

private:
    using QObject::QObject;
};
