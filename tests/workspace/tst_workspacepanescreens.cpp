// Shows the start page, the guide card, the how-to guide and the lyrics
// editor pane in real windows (SONGVANE_TEST_NEEDS_DISPLAY: run under
// xvfb-run) and saves screenshots to build/screenshots/ for the developer to
// look at.
#include "lyrics/ID3Info.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestEnvironment.h"
#include "workspace/GuidWd.h"
#include "workspace/ID3HowToUse.h"
#include "workspace/MakeLrcWd.h"
#include "workspace/StartWd.h"

#include <QDir>
#include <QPushButton>

class TestWorkspacePaneScreens : public QObject
{
    Q_OBJECT

private slots:
    void startPage()
    {
        StartWd page;
        page.resize(1100, 676);
        page.show();
        Screenshots::save(&page, QStringLiteral("startpage"));
    }

    void guideCard()
    {
        // On the match tab's background, as the workspace shows it.
        QWidget tab;
        tab.setObjectName(QStringLiteral("pageLocal"));
        tab.setStyleSheet(QStringLiteral("QWidget#pageLocal{background:#F1F4F8;}"));
        tab.resize(900, 560);
        GuidWd card(&tab);
        card.setFixedSize(724, 402);
        card.move(88, 79);
        tab.show();
        Screenshots::save(&tab, QStringLiteral("guidecard"));
    }

    void howToGuide()
    {
        ID3HowToUse guide;
        guide.show();
        Screenshots::save(&guide, QStringLiteral("howto_page0"));
        guide.findChild<QPushButton *>(QStringLiteral("nextPage"))->click();
        Screenshots::save(&guide, QStringLiteral("howto_page1"));
    }

    void editorPane()
    {
        ID3Info info;
        info.id = 1;
        info.title = QStringLiteral("Paper Boats");
        info.artist = QStringLiteral("Some Artist");
        info.plainLyrics = QStringLiteral("Paper boats on the water\ncarry words we never said\n"
                                          "drifting past the harbour\ninto morning light ahead");
        info.syncedLyrics = QStringLiteral("[00:12.50]Paper boats on the water\n[00:15.00]carry words we never said\n"
                                           "[00:18.20]drifting past the harbour\n[00:21.90]into morning light ahead");
        MakeLrcWd pane;
        pane.setMyEnabled(true);
        pane.setID3Info(&info);
        pane.showLrcText();
        // The fixed heights of the pane's rows add up to more than its
        // minimum height; at its natural height nothing is squeezed.
        pane.resize(pane.sizeHint().expandedTo(pane.minimumSize()));
        pane.show();
        Screenshots::save(&pane, QStringLiteral("editor_view"));
        pane.findChild<QPushButton *>(QStringLiteral("editBtn"))->click();
        pane.resize(pane.sizeHint().expandedTo(pane.minimumSize()));
        Screenshots::save(&pane, QStringLiteral("editor_edit"));

        ID3Info empty;
        empty.title = QStringLiteral("Unknown");
        pane.setID3Info(&empty);
        pane.showLrcText();
        Screenshots::save(&pane, QStringLiteral("editor_empty"));
    }
};

SONGVANE_TEST_MAIN(TestWorkspacePaneScreens)
#include "tst_workspacepanescreens.moc"
