// One pass of the title bar's clipboard watch over a 1 MB clipboard holding
// 10,000 links that no supported site accepts (the worst case: every link is
// asked about, on every 500 ms tick until the clipboard changes), beside the
// link splitting alone on the same text.
#include "core/InitSkin.h"
#include "core/LinkHelpers.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MainTitleWd.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    silenceDebugOutput();
    if (!InitSkin())
        return 1;
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    Quarrioutil::setLibraryFunctions(&fake.table());
    auto wrapper = std::make_unique<Quarrioutil>();
    fake.setHandler("isUrlInSupportedSites", [](const FakeQuarrioCall &) { return 0; });

    QString text;
    const int links = 10000;
    for (int i = 0; i < links; ++i) {
        QString link = QStringLiteral("https://unsupported.example/item/%1?ref=").arg(i);
        while (link.size() < 99)
            link += QChar(u'a' + (link.size() + i) % 26);
        text += link + (i % 3 == 0 ? QStringLiteral("\n") : QStringLiteral(" "));
    }

    QWidget host;
    host.resize(1260, 724);
    auto *bar = new MainTitleWd(&host);
    QGuiApplication::clipboard()->setText(text);

    // The first pass after the clipboard changed splits the text and asks
    // about every link; later passes over the same text reuse the answers.
    QElapsedTimer timer;
    timer.start();
    bar->timeOut();
    const double firstMs = timer.nsecsElapsed() / 1e6;
    const int asked = fake.count("isUrlInSupportedSites");

    const int passes = 20;
    timer.restart();
    for (int i = 0; i < passes; ++i)
        bar->timeOut();
    const double unchangedMs = timer.nsecsElapsed() / 1e6 / passes;
    const int askedAgain = fake.count("isUrlInSupportedSites") - asked;

    timer.restart();
    int found = 0;
    for (int i = 0; i < 5; ++i)
        found = format_urls_text_keepall(text.trimmed()).size();
    const double splitMs = timer.nsecsElapsed() / 1e6 / 5;

    std::printf("bench_clipboardwatch: first watch pass over a new %.1f MB clipboard with %d unsupported links: "
                "%.2f ms (%d site questions, each recorded by the test library)\n",
                text.toUtf8().size() / 1048576.0, found, firstMs, asked);
    std::printf("bench_clipboardwatch: later passes over the unchanged clipboard: %.3f ms per pass "
                "(target under 1 ms; %d further site questions)\n",
                unchangedMs, askedAgain);
    std::printf("bench_clipboardwatch: format_urls_text_keepall alone on the same text: %.2f ms\n", splitMs);

    delete bar;
    fake.reset();
    wrapper.reset();
    Quarrioutil::setLibraryFunctions(nullptr);
    return 0;
}
