#pragma once

#include "lyrics/metadata/ISearchImpl.h"

#include <QJsonObject>
#include <QString>

// The release-catalogue source of the online tag-metadata search
// (Endpoints::Discogs). It searches the releases matching the file's artist
// and title with the built-in access token, fetches the first release's
// details from the address the search names, maps them into its record and
// ends with the base's cover download. A search without a usable release, or
// a release without a cover, ends silently: the owner's time-out aborts it.
// Neither reply is checked for errors: a failed request reads as an empty
// answer.
//
// GUI thread: requests, replies and parsing all run in its event loop.
class DiscogsSearchImpl : public ISearchImpl
{
    Q_OBJECT
public:
    explicit DiscogsSearchImpl(ID3Info info, QObject *parent = nullptr);

    void search() override;

    // Fetches the release at `url`, which must be an http or https address;
    // any other address ends the source silently.
    void fetchReleaseDetails(const QString &url);

    // The built-in access token (a build-time setting).
    static QString accessToken();

    // Writes a release's details into `info`, as the details answer does.
    static void applyRelease(const QJsonObject &release, ID3Info &info);

public slots:
    void onSearchResult();

private:
    void onReleaseDetails();
};
