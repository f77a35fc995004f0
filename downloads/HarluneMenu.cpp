/*
 * Shows a small pop-up card with four entries that offer to hand something to the converter,
 * compressor, trimmer or merger. Each click slot passes its index to choose, which reports it
 * through one shared signal and closes the menu. Losing the focus also closes it, after a separate
 * close signal. The merger entry can be hidden before use.
 */
#include "downloads/HarluneMenu.h"

#include "downloads/RowPopups.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

HarluneMenu::HarluneMenu(QWidget *parent)
    : BaseDialog(parent, true)
{
    setCaptionHeight(0);
    showCaption(false);
    // The height fits four entries of at most 47 plus the 5 above and below: 4 * 47 + 10 = 198.
    baseMainFrame->resize(190, 198);
    baseMainFrame->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; text-align: left; padding-left: 23px; padding-right: 12px; font-size: 14px; "
        "font-weight: 500; color: #9C9C9C; }"
        "QPushButton:hover { background: #F7F7F7; }"));
    auto *layout = new QVBoxLayout(baseMainFrame);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 5, 0, 5);
    // The entries keep the object names of the row menu's first four.
    auto *converter = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("downloadedMenuPlayBtn"));
    auto *compressor = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("downloadedMenuAddPlaylistBtn"));
    auto *trimmer = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("downloadedMenuFileLocationBtn"));
    // Kept as a member, unlike the other three, because showMergerBtn switches it later.
    m_mergerBtn = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("downloadedMenuOpenLinkBtn"));
    converter->setText(tr("Add to Converter"));
    compressor->setText(tr("Add to Compressor"));
    trimmer->setText(tr("Add to Trimmer"));
    m_mergerBtn->setText(tr("Add to Merger"));
    for (QPushButton *button : {converter, compressor, trimmer, m_mergerBtn}) {
        button->setMaximumHeight(47);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
    useFrameSize();
    setBorderRadius(6);
    // The menu must hold the focus itself, or focusOutEvent would not come when the user turns
    // elsewhere.
    setFocus();

    connect(converter, &QPushButton::clicked, this, &HarluneMenu::onAddConverter);
    connect(compressor, &QPushButton::clicked, this, &HarluneMenu::onAddCompressor);
    connect(trimmer, &QPushButton::clicked, this, &HarluneMenu::onAddTrimmer);
    connect(m_mergerBtn, &QPushButton::clicked, this, &HarluneMenu::onAddMerger);
}

void HarluneMenu::showMergerBtn(bool show)
{
    m_mergerBtn->setVisible(show);
    RowPopups::setMenuCardSize(this, baseMainFrame, baseMainFrame->width(), 156);
}

void HarluneMenu::choose(int index)
{
    // Despite its name the signal carries all four choices: 0 converter, 1 compressor, 2 trimmer,
    // 3 merger. It goes out before the menu closes.
    emit sAddConverter(index);
    close();
}

void HarluneMenu::onAddConverter()
{
    choose(0);
}

void HarluneMenu::onAddCompressor()
{
    choose(1);
}

void HarluneMenu::onAddTrimmer()
{
    choose(2);
}

void HarluneMenu::onAddMerger()
{
    choose(3);
}

void HarluneMenu::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    emit sClose();
    close();
}
