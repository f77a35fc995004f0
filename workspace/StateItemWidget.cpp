/*
 * Shows one match state at a time with two stacked labels, a still icon and a running movie, of
 * which setCurrentState hides one. The state comes from setID3, from the owner of the cell, or
 * from a click on the icon; m_state remembers it, so that setChecked and setFailedNote can draw
 * the same state again with the new variant or note. A click on a failed cell starts a new search
 * through ID3DataManage.
 */
#include "workspace/StateItemWidget.h"

#include "core/Formatting.h"
#include "lyrics/ID3DataManage.h"
#include "widgets/StdLabel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMovie>

StateItemWidget::StateItemWidget(QWidget *parent)
    : QWidget(parent)
    , m_iconLabel(new StdLabel(this))
    , m_movieLabel(new QLabel(this))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    m_iconLabel->setFixedSize(24, 24);
    m_iconLabel->setScaledContents(true);
    m_movieLabel->setFixedSize(24, 24);
    m_movieLabel->setMovie(sharedMovie());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_iconLabel);
    layout->addWidget(m_movieLabel);

    m_iconLabel->installEventFilter(this);
    m_movieLabel->installEventFilter(this);
    connect(m_iconLabel, &StdLabel::sClicked, this, &StateItemWidget::onClicked);

    // m_state already says missing, but the picture, the tool tip and the hidden movie come only
    // from this call.
    setCurrentState(StateMissing);
}

QMovie *StateItemWidget::sharedMovie()
{
    static QMovie *movie = [] {
        // Lives as long as the application object.
        auto *made = new QMovie(QStringLiteral(":/image/tagsmith/id3_loading.gif"), QByteArray(),
                                QCoreApplication::instance());
        made->setCacheMode(QMovie::CacheAll);
        made->setScaledSize(QSize(24, 24));
        made->start();
        return made;
    }();
    return movie;
}

// Only the missing and failed icons have a checked variant, "h" against "n": a checked missing row
// loads id3_miss_h.png. A value without a case leaves the icon label as it was but is still
// stored, so currentState() returns it.
void StateItemWidget::setCurrentState(ID3_MATCHSA_STATE state)
{
    m_movieLabel->hide();
    const QString hover = m_checked ? QStringLiteral("h") : QStringLiteral("n");
    switch (state) {
    case StateHandled:
    case StateMatched:
    case StateWritten:
        showIcon(QStringLiteral(":/image/tagsmith/id3_sucess.png"), format_tooltip_text(tr("Matched")));
        break;
    case StateMatching:
        m_movieLabel->setToolTip(format_tooltip_text(tr("Matching")));
        m_iconLabel->hide();
        m_movieLabel->show();
        break;
    case StateMissing:
        showIcon(QStringLiteral(":/image/tagsmith/id3_miss_%1.png").arg(hover), tr("Missing"));
        break;
    case StateFailed:
        showIcon(QStringLiteral(":/image/tagsmith/id3_retry_%1.png").arg(hover),
                 m_failedNote.isEmpty() ? tr("Failed. Retry>") : m_failedNote);
        break;
    default:
        break;
    }
    m_state = state;
}

void StateItemWidget::showIcon(const QString &image, const QString &toolTip)
{
    m_iconLabel->setPixmap(QPixmap(image));
    m_iconLabel->setToolTip(toolTip);
    m_iconLabel->show();
}

void StateItemWidget::setChecked(bool checked)
{
    m_checked = checked;
    setCurrentState(m_state);
}

// A null record leaves the picture as it is and sets the id to -1, which makes onClicked do
// nothing.
void StateItemWidget::setID3(ID3Info *id3)
{
    m_id3 = id3;
    m_id3Id = id3 ? id3->id : -1;
    if (id3)
        setCurrentState(id3->state);
}

void StateItemWidget::setFailedNote(const QString &note)
{
    m_failedNote = note;
    setCurrentState(m_state);
}

QString StateItemWidget::notSavedText(int kept)
{
    // The setting names as the settings dialog spells them.
    if (kept & LyricsFrameInSong)
        return tr("Lyrics not saved: turn on \"Save lyrics as local files\" or \"Save Lyrics to ID3 Tags (USLT "
                  "formats)\" in Settings.");
    return tr("Lyrics not saved: turn on \"Save lyrics as local files\" in Settings.");
}

QString StateItemWidget::failedNoteOf(const ID3Info &id3)
{
    return id3.state == StateFailed && lyricsKeptNowhere(id3.lyricsKept) ? notSavedText(id3.lyricsKept) : QString();
}

void StateItemWidget::onClicked()
{
    if (m_state != StateFailed || !m_id3)
        return;
    // A record the store no longer holds may already be freed.
    if (ID3DataManage::instance()->getID3Item(m_id3Id) != m_id3)
        return;
    // The state changes before the search starts, so a second click finds StateMatching and
    // returns above. The row's owner is not told of this change; it can read it through
    // currentState().
    setCurrentState(StateMatching);
    m_id3->searchKind = SearchKindSingleMatch;
    m_id3->retryFlag = true;
    ID3DataManage::instance()->searchID3(m_id3, false);
}

bool StateItemWidget::eventFilter(QObject *watched, QEvent *event)
{
    return QWidget::eventFilter(watched, event);
}
