// Cover and thumbnail addresses come from catalogue answers, their
// redirects and sites: whatever they name, only a web address is fetched. An
// address of a local file (here a FIFO that tells whether anything opened
// it) is never opened, and the fetch fails as any failed transfer does.
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "lyrics/metadata/ISearchImpl.h"
#include "lyrics/metadata/MusicbrainzSearchImpl.h"
#include "tests/lyrics/metadata/MetadataTestSupport.h"
#include "tests/support/FifoProbe.h"
#include "tests/support/TestEnvironment.h"

#include <QTemporaryDir>

namespace {

// A source that starts nothing of its own.
class PlainSource : public ISearchImpl
{
public:
    PlainSource() : ISearchImpl(ID3Info()) {}
    void search() override {}
};

} // namespace

class TestCoverAddresses : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CatalogueServer> m_catalogue;

    QString url(const QString &path) const { return m_catalogue->server->url() + path; }

private slots:
    void init() { m_catalogue = std::make_unique<CatalogueServer>(); }
    void cleanup() { m_catalogue.reset(); }

    void localFileIsNeverFetched_data()
    {
        // How the address reaches the fetch, and the result code of the
        // source that fetches it (0: the thumbnail download, no source).
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("result");
        QTest::newRow("direct address") << "direct" << int(ISearchImpl::ResultCoverFailed);
        QTest::newRow("redirect") << "redirect" << int(ISearchImpl::ResultCoverFailed);
        QTest::newRow("archive answer") << "archive" << int(ISearchImpl::ResultCoverFailed);
        QTest::newRow("archive answer redirected") << "archive redirect"
                                                   << int(MusicbrainzSearchImpl::ResultLookupFailed);
        QTest::newRow("thumbnail") << "thumbnail" << 0;
    }

    void localFileIsNeverFetched()
    {
        QFETCH(QString, route);
        QFETCH(int, result);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        TestSupport::FifoProbe fifo(folder.path());
        QVERIFY(fifo.made());
        const QByteArray local = QUrl::fromLocalFile(fifo.path()).toEncoded();
        QFile::remove(StoragePath::urlSnapshotPath(QString::fromUtf8(local)));

        if (route == QLatin1String("thumbnail")) {
            setImageDownloadTimeout(10000);
            QString path = QStringLiteral("unchanged");
            QVERIFY(!download_image_sync(QString::fromUtf8(local), path));
            QCOMPARE(path, QStringLiteral("unchanged"));
            QVERIFY(!fifo.opened());
            return;
        }

        m_catalogue->server->route("GET", QStringLiteral("/covers/moved.png"), redirectTo(local));
        m_catalogue->server->route(
            "GET", QStringLiteral("/coverart/release/rel-1"),
            HttpResponse::json("{\"images\":[{\"image\":\"" + local + "\"}]}"));
        HttpResponse moved = redirectTo(local);
        moved.status = 307;
        m_catalogue->server->route("GET", QStringLiteral("/coverart/release/rel-2"), moved);

        std::unique_ptr<ISearchImpl> source;
        if (route.startsWith(QLatin1String("archive")))
            source = std::make_unique<MusicbrainzSearchImpl>(ID3Info());
        else
            source = std::make_unique<PlainSource>();
        // Redirects are rebuilt without their port: the server stands in
        // for every host.
        m_catalogue->proxyFor(*source);
        QSignalSpy finished(source.get(), &ISearchImpl::searchFinished);
        if (route == QLatin1String("direct"))
            source->converDownloader(QString::fromUtf8(local));
        else if (route == QLatin1String("redirect"))
            source->converDownloader(url(QStringLiteral("/covers/moved.png")));
        else if (route == QLatin1String("archive"))
            static_cast<MusicbrainzSearchImpl *>(source.get())->parseCoverUrl(url(QStringLiteral("/coverart/release/rel-1")));
        else
            static_cast<MusicbrainzSearchImpl *>(source.get())->parseCoverUrl(url(QStringLiteral("/coverart/release/rel-2")));
        QVERIFY(waitFinished(finished));
        QVERIFY(!fifo.opened());
        QCOMPARE(source->getID3().result, result);
        QCOMPARE(int(source->getID3().state), int(StateFailed));
        QVERIFY(source->getID3().localCover.isEmpty());
        QVERIFY(!QFile::exists(StoragePath::urlSnapshotPath(QString::fromUtf8(local))));
    }
};

SONGVANE_TEST_MAIN(TestCoverAddresses)
#include "tst_coveraddresses.moc"
