/*
 * Fills the two cards of the start page with icon, texts and button caption, then passes their
 * clicks on as the page's own signals. It keeps no state and starts no work itself; whoever
 * connects to sMatchClicked and sSearchClicked decides what follows.
 */
#include "workspace/StartWd.h"
#include "ui_StartWd.h"

#include <QPushButton>

StartWd::StartWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::StartWd)
{
    // Creates the cards that initUI and initConnect dereference, so it has to precede both.
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    initUI();
    initConnect();
}

StartWd::~StartWd()
{
    delete ui;
}

void StartWd::initUI()
{
    // The buttons lay out right to left, so the trailing blank stands
    // between the text and the arrow icon after it.
    ui->matchBtn->setIco(QStringLiteral(":/image/songvane/startWd/match.png"));
    ui->matchBtn->setTitle(tr("Match"), tr("Bulk match and save lyrics to your local music automatically, "
                                           "no manual copying needed."));
    // The blank is added outside tr(), so the translation key stays "Auto Match".
    ui->matchBtn->getButton()->setText(tr("Auto Match") + QLatin1Char(' '));

    ui->searchBtn->setIco(QStringLiteral(":/image/songvane/startWd/search.png"));
    ui->searchBtn->setTitle(tr("Lyrics Search"), tr("Easily find lyrics by searching for the song title or "
                                                    "artist. Copy and download various lyric files."));
    ui->searchBtn->getButton()->setText(tr("Search") + QLatin1Char(' '));
}

void StartWd::initConnect()
{
    // Signal-to-signal connection: a card click re-emits at once, with no slot between.
    connect(ui->matchBtn, &StartProjectionBtn::sClicked, this, &StartWd::sMatchClicked);
    connect(ui->searchBtn, &StartProjectionBtn::sClicked, this, &StartWd::sSearchClicked);
}
