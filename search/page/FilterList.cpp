/*
 * Shows a small panel with two groups of choices, video length and upload date, and reports the
 * selected pair. A click on a row runs through its slot into choose(), which stores the index,
 * marks the row, emits both indexes and hides the panel. Index 0 means no restriction in either
 * group. The panel also hides itself when the pointer or the focus leaves it; the stored indexes
 * survive that and are marked again on the next show.
 */
#include "search/page/FilterList.h"

#include "core/GAnalytics.h"
#include "core/LinkTranslatorManage.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The four arrays run in parallel with the rows: position 2 is "dur4to20Btn", "duration_4to20" and
// the third text in retranslateUi(). A new or moved row has to change in each of these places and
// in the slots.
const char *const kDurationNames[] = {"durAllBtn", "durUnder4Btn", "dur4to20Btn", "durOver20Btn"};
const char *const kDateNames[] = {"dateAllBtn", "dateWeekBtn", "dateMonthBtn", "dateYearBtn"};
const char *const kDurationValues[] = {"duration_all", "duration_under4", "duration_4to20", "duration_over20"};
const char *const kDateValues[] = {"date_all", "date_this_week", "date_this_month", "date_this_year"};
const int kDutchWidth = 230;
} // namespace

FilterList::FilterList(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("FilterList"));
    resize(259, 349);
    // The panel itself can take the focus, which is what makes focusOutEvent() arrive when the
    // user clicks elsewhere.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#FilterList{background: #FFF; border-radius: 6px;}"
                                 "QLabel{font-size: 14px; font-family: \"Open Sans Semibold\"; color: #9C9C9C;}"
                                 "QLabel#label_1, QLabel#label_2{color: #585858;}"));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // Left and right are set here, while top and bottom keep the style's default.
    layout->setContentsMargins(17, layout->contentsMargins().top(), 0, layout->contentsMargins().bottom());
    m_durationHeading = new QLabel(this);
    m_durationHeading->setObjectName(QStringLiteral("label_1"));
    layout->addWidget(m_durationHeading);
    for (const char *name : kDurationNames) {
        m_durationRows << addRow(name);
        layout->addWidget(m_durationRows.last().button);
    }
    m_dateHeading = new QLabel(this);
    m_dateHeading->setObjectName(QStringLiteral("label_2"));
    layout->addWidget(m_dateHeading);
    for (const char *name : kDateNames) {
        m_dateRows << addRow(name);
        layout->addWidget(m_dateRows.last().button);
    }
    // Reads rows 0 to 3 of both groups, so it has to follow the two loops.
    retranslateUi();

    // Marks "All" in both groups. The setters emit nothing, so a start value or a reset from
    // outside triggers no search.
    setDurationIndex(0);
    setDateIndex(0);
    connect(m_durationRows.at(0).button, &QPushButton::clicked, this, &FilterList::onDurAllBtnClicked);
    connect(m_durationRows.at(1).button, &QPushButton::clicked, this, &FilterList::onDurUnder4BtnClicked);
    connect(m_durationRows.at(2).button, &QPushButton::clicked, this, &FilterList::onDur4to20BtnClicked);
    connect(m_durationRows.at(3).button, &QPushButton::clicked, this, &FilterList::onDurOver20BtnClicked);
    connect(m_dateRows.at(0).button, &QPushButton::clicked, this, &FilterList::onDateAllBtnClicked);
    connect(m_dateRows.at(1).button, &QPushButton::clicked, this, &FilterList::onDateWeekBtnClicked);
    connect(m_dateRows.at(2).button, &QPushButton::clicked, this, &FilterList::onDateMonthBtnClicked);
    connect(m_dateRows.at(3).button, &QPushButton::clicked, this, &FilterList::onDateYearBtnClicked);
    connect(this, &FilterList::sSearchTitleLeave, this, &FilterList::onSearchTitleLeave);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setColor(QColor(0, 0, 0, 60));
    shadow->setOffset(2, 4);
    // The panel takes ownership of the effect.
    setGraphicsEffect(shadow);
}

// The button has no text of its own; picture and text are labels on top of it, and their unhandled
// mouse presses pass to the button. They are placed by hand: (34 - 16) / 2 = 9 centres the
// picture, and the text runs from 44 to 205.
FilterList::Row FilterList::addRow(const char *name)
{
    Row row;
    const QString objectName = QString::fromLatin1(name);
    row.button = new QPushButton(this);
    row.button->setObjectName(objectName);
    row.button->setStyleSheet(QStringLiteral("border: 0;"));
    row.button->setCursor(Qt::PointingHandCursor);
    // A row that took the focus on a press would make the panel lose it, and focusOutEvent() would
    // hide the panel before the click was complete.
    row.button->setFocusPolicy(Qt::NoFocus);
    row.button->setMinimumHeight(34);
    row.indicator = new QLabel(row.button);
    row.indicator->setObjectName(objectName + QStringLiteral("Checkbox"));
    row.indicator->setGeometry(17, 9, 16, 16);
    row.indicator->setScaledContents(true);
    row.text = new QLabel(row.button);
    row.text->setObjectName(objectName + QStringLiteral("Text"));
    row.text->setGeometry(44, 0, 161, 34);
    return row;
}

void FilterList::retranslateUi()
{
    m_durationHeading->setText(tr("Duration"));
    m_durationRows.at(0).text->setText(tr("All"));
    m_durationRows.at(1).text->setText(tr("Under 4 minutes"));
    m_durationRows.at(2).text->setText(tr("4 - 20 minutes"));
    m_durationRows.at(3).text->setText(tr("Over 20 minutes"));
    m_dateHeading->setText(tr("Upload Date"));
    m_dateRows.at(0).text->setText(tr("All"));
    m_dateRows.at(1).text->setText(tr("This week"));
    m_dateRows.at(2).text->setText(tr("This month"));
    m_dateRows.at(3).text->setText(tr("This year"));
}

// Clears the whole group first, so at most one row is marked. An index outside the group, such as
// -1, leaves it without a mark.
void FilterList::markGroup(const QVector<Row> &rows, int index)
{
    for (const Row &row : rows) {
        row.indicator->setPixmap(QPixmap(QStringLiteral(":/image/checkable@2x.png")));
        row.text->setStyleSheet(QStringLiteral("color: #9C9C9C;"));
    }
    if (index >= 0 && index < rows.size()) {
        rows.at(index).indicator->setPixmap(QPixmap(QStringLiteral(":/image/checked@2x.png")));
        rows.at(index).text->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String("rgba(28, 141, 252, 1)")));
    }
}

void FilterList::setDurationIndex(int index)
{
    m_durationIndex = index;
    markGroup(m_durationRows, index);
}

void FilterList::setDateIndex(int index)
{
    m_dateIndex = index;
    markGroup(m_dateRows, index);
}

// A choice counts only while the panel is visible: length 2 with date 0 gives true when it is open
// and false once it is hidden.
bool FilterList::isFilterValid() const
{
    return isVisible() && (m_dateIndex > 0 || m_durationIndex > 0);
}

// The index must be 0 to 3, as the value arrays are read unchecked. Both indexes are sent
// whichever group was clicked: with date 1 set, a click on "Over 20 minutes" emits (3, 1).
void FilterList::choose(bool duration, int index)
{
    if (duration)
        setDurationIndex(index);
    else
        setDateIndex(index);
    emit sUseDurationAndDate(m_durationIndex, m_dateIndex);
    GAnalytics::instance()->sendEvent(QStringLiteral("User"), QStringLiteral("search_filter"),
                                      QStringLiteral("filter_type"),
                                      QString::fromLatin1(duration ? kDurationValues[index] : kDateValues[index]));
    // Hidden after the signal, so a directly connected receiver can still get true from
    // isFilterValid().
    hide();
}

// Each slot passes the position of its row, the same number the constructor uses when connecting
// it.
void FilterList::onDurAllBtnClicked() { choose(true, 0); }
void FilterList::onDurUnder4BtnClicked() { choose(true, 1); }
void FilterList::onDur4to20BtnClicked() { choose(true, 2); }
void FilterList::onDurOver20BtnClicked() { choose(true, 3); }
void FilterList::onDateAllBtnClicked() { choose(false, 0); }
void FilterList::onDateWeekBtnClicked() { choose(false, 1); }
void FilterList::onDateMonthBtnClicked() { choose(false, 2); }
void FilterList::onDateYearBtnClicked() { choose(false, 3); }

// Keeps the panel open if the pointer has already moved onto it, as recorded by enterEvent().
void FilterList::onSearchTitleLeave()
{
    if (!m_pointerInside)
        hide();
}

void FilterList::focusOutEvent(QFocusEvent *event)
{
    hide();
    QFrame::focusOutEvent(event);
}

void FilterList::enterEvent(QEvent *event)
{
    m_pointerInside = true;
    show();
    QFrame::enterEvent(event);
}

// Moving onto a row is no leave in Qt, since the rows are children of the panel; this runs when
// the pointer is really outside.
void FilterList::leaveEvent(QEvent *event)
{
    m_pointerInside = false;
    hide();
    QFrame::leaveEvent(event);
}

void FilterList::showEvent(QShowEvent *event)
{
    markGroup(m_durationRows, m_durationIndex);
    markGroup(m_dateRows, m_dateIndex);
    QFrame::showEvent(event);
}

void FilterList::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // For "nl" the panel becomes 230 wide at the same place and height. Less the left margin
        // of 17, the rows get 213, enough for texts that end at 205.
        retranslateUi();
        if (LinkTranslatorManage::Instance()->currentLanguage() == QLatin1String("nl"))
            setGeometry(x(), y(), kDutchWidth, height());
    }
    QFrame::changeEvent(event);
}
