// Every request of the tag-metadata sources, and the token request, ends
// within its time limit when the catalogue never answers: the reply is
// cancelled (its connection closed) and the source goes on as after any
// failed request.
#include "lyrics/metadata/DiscogsSearchImpl.h"
#include "lyrics/metadata/ISearchImpl.h"
#include "lyrics/metadata/MusicbrainzSearchImpl.h"
#include "lyrics/metadata/SpotifySearchImpl.h"
#include "tests/lyrics/metadata/MetadataTestSupport.h"
#include "tests/support/HeldTimers.h"
#include "tests/support/TestEnvironment.h"

#include <memory>

namespace {

// Bounds a wait on what a fault would keep from ever coming.
const int kWaitMs = 60000;

// A source that starts nothing of its own.
class PlainSource : public ISearchImpl
{
public:
    PlainSource() : ISearchImpl(ID3Info()) {}
    void search() override {}
};

ID3Info songRecord()
{
    ID3Info info;
    info.order = 4;
    info.title = QStringLiteral("Song");
    info.artist = QStringLiteral("Band");
    return info;
}

} // namespace

class TestCatalogueTimeLimits : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CatalogueServer> m_catalogue;

    TestHttpServer &server() { return *m_catalogue->server; }

private slots:
    void initTestCase()
    {
        // Far below the real limit; the waits below are far above it.
        ISearchImpl::setRequestTimeoutMs(100);
        SpotifySearchImpl::setRetryDelayMs(600000);
    }
    void init()
    {
        m_catalogue = std::make_unique<CatalogueServer>();
        server().setFallback([](const HttpRequest &) { return neverAnswers(); });
    }
    void cleanup()
    {
        m_catalogue.reset();
        SpotifySearchImpl::resetForTest();
        SpotifySearchImpl::setRetryDelayMs(600000);
    }

    // The request of each lookup, and what the source makes of it: "ends"
    // for a source that reports its failure, "country" for the empty
    // release-country answer, "retry" for the token's retry, "" for a step
    // that leaves the source silent (its owner's time-out ends it).
    void silentCatalogue_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("report");
        QTest::newRow("fingerprint catalogue") << "acoustid" << "ends";
        QTest::newRow("recording catalogue") << "recording" << "";
        QTest::newRow("cover archive") << "coverart" << "ends";
        QTest::newRow("release country") << "country" << "country";
        QTest::newRow("Discogs search") << "discogs search" << "";
        QTest::newRow("Discogs release") << "discogs release" << "";
        QTest::newRow("Spotify genre") << "spotify genre" << "";
        QTest::newRow("Spotify album") << "spotify album" << "";
        QTest::newRow("Spotify token") << "token" << "retry";
    }

    void silentCatalogue()
    {
        QFETCH(QString, lookup);
        QFETCH(QString, report);

        std::unique_ptr<ISearchImpl> source;
        if (lookup == QLatin1String("acoustid") || lookup == QLatin1String("recording")
            || lookup == QLatin1String("coverart")) {
            auto *musicbrainz = new MusicbrainzSearchImpl(songRecord());
            source.reset(musicbrainz);
            if (lookup == QLatin1String("acoustid"))
                musicbrainz->getSongIdByAcoustId(QStringLiteral("AQAA"), 200, QStringLiteral("key"));
            else if (lookup == QLatin1String("recording"))
                musicbrainz->getRecordingInfo(QStringLiteral("r-1"));
            else
                musicbrainz->getCoverUrl(QStringLiteral("rg-1"));
        } else if (lookup == QLatin1String("country")) {
            source.reset(new PlainSource);
        } else if (lookup.startsWith(QLatin1String("discogs"))) {
            auto *discogs = new DiscogsSearchImpl(songRecord());
            source.reset(discogs);
            if (lookup == QLatin1String("discogs search"))
                discogs->search();
            else
                discogs->fetchReleaseDetails(server().url() + QStringLiteral("/discogs/releases/1"));
        } else if (lookup.startsWith(QLatin1String("spotify"))) {
            auto *spotify = new SpotifySearchImpl(songRecord());
            source.reset(spotify);
            if (lookup == QLatin1String("spotify genre"))
                spotify->getGenre();
            else
                spotify->getAlbumLabel(QStringLiteral("album-1"));
        }
        std::unique_ptr<QSignalSpy> finished;
        if (source)
            finished = std::make_unique<QSignalSpy>(source.get(), &ISearchImpl::searchFinished);
        std::unique_ptr<QSignalSpy> country;
        if (lookup == QLatin1String("country")) {
            country = std::make_unique<QSignalSpy>(source.get(), &ISearchImpl::sMusicbrainzRecordingId);
            source->getMusicbrainzRecordingId(QStringLiteral("Song"), QStringLiteral("Band"));
        } else if (lookup == QLatin1String("token")) {
            SpotifySearchImpl::getToken(QStringLiteral("id"), QStringLiteral("secret"));
        }

        // The request reaches the catalogue before this thread's timers,
        // its limit among them, run again: the limit ends a request that
        // was sent, however long the machine took to send it.
        QVERIFY2(holdTimersUntil([this] { return !server().requests().isEmpty(); }, kWaitMs),
                 "no request reached the catalogue");
        QTRY_COMPARE_WITH_TIMEOUT(server().openConnections(), 0, kWaitMs);
        if (report == QLatin1String("ends")) {
            QTRY_COMPARE_WITH_TIMEOUT(finished->count(), 1, kWaitMs);
            QCOMPARE(source->getID3().result, int(MusicbrainzSearchImpl::ResultLookupFailed));
        } else if (report == QLatin1String("country")) {
            QTRY_COMPARE_WITH_TIMEOUT(country->count(), 1, kWaitMs);
            QCOMPARE(country->first().at(0).toString(), QString());
        } else if (report == QLatin1String("retry")) {
            QTRY_VERIFY_WITH_TIMEOUT(SpotifySearchImpl::isRetryPending(), kWaitMs);
        }
    }
};

SONGVANE_TEST_MAIN(TestCatalogueTimeLimits)
#include "tst_cataloguetimelimits.moc"
