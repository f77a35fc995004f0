// The paste-link dialog with a large paste. Per edit, the dialog looks for a
// link in the whole text (format_urls_text) to enable Download; one Download
// click with 1,000 single links makes 1,000 library rows and parse requests.
// Each figure is printed beside the bare work it is made of: format_urls_text
// alone, and the same inserts and parse calls in a plain loop. The download
// library is our scriptable fake, which answers at once.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "core/LinkHelpers.h"
#include "app/Startup.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "downloads/PasteUrlDialog.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kLinks = 1000;

double medianMs(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work>
double timeMs(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// `count` distinct single links, one a line, run `run` of the benchmark.
QString paste(int count, int run)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("https://media.example.com/watch?v=%1-%2&t=%3s\n").arg(run).arg(i).arg(i % 60);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    if (!InitSkin())
        return 1;

    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    fake.reset();
    Quarrioutil::setLibraryFunctions(&fake.table());
    auto wrapper = std::make_unique<Quarrioutil>();
    connectCoreToDownloadLibrary();
    HightSpeedManage::Instance();
    DataManage *model = DataManage::Instance();
    set_free_space_check([](const QString &) { return true; });
    Config::Instance()->setPasteUrlFormat(QStringLiteral("MP3"));
    Config::Instance()->setPasteUrlLang(QStringLiteral("en"));

    // Per edit.
    {
        const QString text = paste(kLinks, 0);
        PasteUrlDialog dialog;
        dialog.setUrls(text);
        std::vector<double> edit;
        std::vector<double> split;
        for (int i = 0; i < 21; ++i) {
            edit.push_back(timeMs([&] { dialog.onUrlTextEditChanged(); }));
            split.push_back(timeMs([&] {
                QString first;
                format_urls_text(text, &first);
            }));
        }
        std::printf("bench_pastelink: text edit with %d links: %.2f ms per edit (format_urls_text alone %.2f ms; "
                    "target under 50 ms)\n",
                    kLinks, medianMs(edit), medianMs(split));
    }

    // One Download click.
    {
        std::vector<double> click;
        std::vector<double> bare;
        const QString folder = StoragePath::Instance()->path(false);
        for (int run = 1; run <= 3; ++run) {
            PasteUrlDialog dialog;
            dialog.setUrls(paste(kLinks, run));
            auto *download = dialog.findChild<QPushButton *>(QStringLiteral("parseDownloadBtn"));
            click.push_back(timeMs([&] { download->click(); }));

            QStringList links;
            for (int i = 0; i < kLinks; ++i)
                links << QStringLiteral("https://media.example.com/bare?v=%1-%2").arg(run).arg(i);
            bare.push_back(timeMs([&] {
                for (const QString &link : qAsConst(links)) {
                    const LibraryItemPtr item = model->insertLibraryWithSnapshot(
                        QString(), QString(), 320, 0, 0, link, 0, QString(), QString(), link, QStringLiteral("mp3"),
                        folder, FILE_DOWNLOADING_MUSIC, 1, QString(), false, QString());
                    emit model->sInsertLibraryItem(item);
                    wrapper->ParseUrl(Quarrioutil::Music, link, 320, QStringLiteral("lrc"), QStringLiteral("en"),
                                      folder, false, QString::number(item->fileId));
                }
            }));
        }
        std::printf("bench_pastelink: Download with %d single links: %.1f ms (the same inserts and parse calls in a "
                    "loop %.1f ms; target under 1000 ms)\n",
                    kLinks, medianMs(click), medianMs(bare));
    }

    Database::Instance()->flush(60000);
    fake.waitIdle();
    DataManage::DeleteInstance();
    wrapper.reset();
    Quarrioutil::setLibraryFunctions(nullptr);
    return 0;
}
