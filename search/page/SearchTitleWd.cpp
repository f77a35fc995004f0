/*
 * Builds a bar with a source and a filter button on the left and a batch button pushed to the
 * right, and turns mouse activity on them into signals for others to act on. The visible text and
 * icon of a button are labels inside it that let the mouse through, so the enter and leave slots
 * restyle those labels by hand. The constructor sets the resting look before it connects the
 * slots. Callers pick the source name and the visible buttons through the setters, and a language
 * change refreshes the translated titles and the batch button's width.
 */
#include "search/page/SearchTitleWd.h"

#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/LinkTranslatorManage.h"
#include "widgets/Button.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace {
// Batch button widths in pixels: the wide one for the languages in needsWideBatchButton(), the
// other for the rest and as the minimum at construction.
const int kWideBatchWidth = 190;
const int kBatchWidth = 159;

// Installs the layout on the button itself, which then owns it. With spacing 9 and side margin 10,
// the labels sit 9 pixels apart and 10 pixels in from the left and right edges, with no margin
// above or below.
QHBoxLayout *innerLayout(QWidget *button, const char *name, int spacing, int sideMargin)
{
    auto *layout = new QHBoxLayout(button);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(sideMargin, 0, sideMargin, 0);
    return layout;
}

// The picture is scaled to fill a square of the given side, whatever its own size. The label
// ignores the mouse; otherwise it would take the clicks meant for the button beneath it.
QLabel *iconLabel(QWidget *parent, const char *name, int side, const char *picture)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedSize(side, side);
    label->setScaledContents(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setPixmap(QPixmap(QString::fromLatin1(picture)));
    return label;
}

// Ignores the mouse for the same reason as iconLabel(). The text is left empty here and comes
// later from retranslateUi() or setSearchSource().
QLabel *titleLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The languages whose "Batch Download" needs the wider button.
bool needsWideBatchButton(const QString &language)
{
    // Built once, on the first call. Codes must match exactly, including case.
    static const QStringList wide{"it", "pt", "pl", "sv", "nl", "ja"};
    return wide.contains(language);
}
} // namespace

SearchTitleWd::SearchTitleWd(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("SearchTitleWd"));
    resize(605, 56);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("background: #F5F5F5;"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setContentsMargins(24, 8, 24, 8);

    m_sourceBtn = new Button(this);
    m_sourceBtn->setObjectName(QStringLiteral("search_title_source_btn"));
    m_sourceBtn->setMinimumSize(125, 28);
    m_sourceBtn->setCursor(Qt::PointingHandCursor);
    // The text colour has zero alpha, so the button's own text takes up room without being seen;
    // m_sourceTitle shows the readable name on top.
    m_sourceBtn->setStyleSheet(QStringLiteral("QPushButton{background: #F5F5F5; border: 1px solid #9C9C9C; "
                                              "border-radius: 14px; font-size: 14px; font-family: \"Open Sans\"; "
                                              "color: rgba(255,255,255,0.0);}"));
    QHBoxLayout *sourceLayout = innerLayout(m_sourceBtn, "horizontalLayout_6", 9, 10);
    m_sourceTitle = titleLabel(m_sourceBtn, "sourceBtnTitle");
    m_sourceTitle->setAlignment(Qt::AlignCenter);
    m_sourceTitle->setStyleSheet(
        QStringLiteral("font-size: 14px; font-family: \"Open Sans\"; color: #333333; background: none;"));
    sourceLayout->addWidget(m_sourceTitle);
    m_sourceIcon = iconLabel(m_sourceBtn, "sourceBtnIcon", 11, ":/image/button_down@2x.png");
    sourceLayout->addWidget(m_sourceIcon);
    layout->addWidget(m_sourceBtn);

    m_filterBtn = new Button(this);
    m_filterBtn->setObjectName(QStringLiteral("search_title_filter_btn"));
    m_filterBtn->setMinimumSize(102, 32);
    m_filterBtn->setCursor(Qt::PointingHandCursor);
    m_filterBtn->setIconSize(QSize(18, 18));
    m_filterBtn->setStyleSheet(
        QStringLiteral("QPushButton{border: none; color: #585858;}QPushButton:hover{color: #51B1F3;}"));
    QHBoxLayout *filterLayout = innerLayout(m_filterBtn, "horizontalLayout_5", 9, 9);
    m_filterIcon = iconLabel(m_filterBtn, "filterBtnIcon", 18, ":/image/search_filter@2x.png");
    filterLayout->addWidget(m_filterIcon);
    m_filterTitle = titleLabel(m_filterBtn, "filterBtnTitle");
    m_filterTitle->setStyleSheet(
        QStringLiteral("font-size: 14px; font-family: \"Open Sans Semibold\"; color: #585858; background: none;"));
    filterLayout->addWidget(m_filterTitle);
    layout->addWidget(m_filterBtn);

    // The stretch takes up the spare width, which keeps the batch button at the right edge even
    // when the other two are hidden.
    layout->addStretch(1);

    m_batchBtn = new Button(this);
    m_batchBtn->setObjectName(QStringLiteral("search_title_batch_btn"));
    m_batchBtn->setMinimumSize(kBatchWidth, 40);
    m_batchBtn->setCursor(Qt::PointingHandCursor);
    m_batchBtn->setFocusPolicy(Qt::StrongFocus);
    QHBoxLayout *batchLayout = innerLayout(m_batchBtn, "horizontalLayout_51", 9, 14);
    m_batchIcon = iconLabel(m_batchBtn, "batchBtnIcon", 14, ":/image/batch_download@2x.png");
    batchLayout->addWidget(m_batchIcon);
    m_batchTitle = titleLabel(m_batchBtn, "batchBtnTitle");
    m_batchTitle->setAlignment(Qt::AlignCenter);
    batchLayout->addWidget(m_batchTitle);
    layout->addWidget(m_batchBtn);

    // Needs the three title labels to exist already, so it comes after the buttons are built.
    retranslateUi();
    setCursor(Qt::ArrowCursor);
    onLanguageChangedNotify();
    AppColor *colours = AppColor::Instance();
    // %1 is used twice, for the border and the resting text; %2 is the hover background and %3 the
    // hover text. These rules select QPushButton, so they do not colour the title label inside,
    // which the enter and leave slots handle.
    m_batchBtn->setStyleSheet(m_batchBtn->styleSheet()
                              + QStringLiteral("QPushButton {background: #FFFFFF; border: 1px solid %1; "
                                               "border-radius: 8px; font-size: 14px; color: %1; }"
                                               "QPushButton:hover { background: %2; color: %3; }")
                                    .arg(colours->appButton(), colours->appButtonHover(), colours->appButtonText()));
    // Called directly to give the title its resting colour, since no leave signal has arrived yet.
    onBatchBtnLeave();

    connect(m_batchBtn, &Button::sEnter, this, &SearchTitleWd::onBatchBtnEnter);
    connect(m_batchBtn, &Button::sLeave, this, &SearchTitleWd::onBatchBtnLeave);
    connect(m_batchBtn, &Button::clicked, this, &SearchTitleWd::onBatchBtnClicked);
    connect(m_sourceBtn, &Button::sEnter, this, &SearchTitleWd::onSourceBtnEnter);
    connect(m_sourceBtn, &Button::sLeave, this, &SearchTitleWd::onSourceBtnLeave);
    connect(m_sourceBtn, &Button::clicked, this, &SearchTitleWd::onSourceBtnClicked);
    connect(m_filterBtn, &Button::sEnter, this, &SearchTitleWd::onFilterBtnEnter);
    connect(m_filterBtn, &Button::sLeave, this, &SearchTitleWd::onFilterBtnLeave);
    connect(m_filterBtn, &Button::clicked, this, &SearchTitleWd::onFilterBtnClicked);
}

// Puts the source title back to "YouTube", whatever source was set before. That suits
// construction, but changeEvent() must not call it and sets the other two titles itself.
void SearchTitleWd::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("SearchTitleWd", "Form"));
    m_sourceTitle->setText(QCoreApplication::translate("SearchTitleWd", "YouTube"));
    m_filterTitle->setText(QCoreApplication::translate("SearchTitleWd", "Filters"));
    m_batchTitle->setText(QCoreApplication::translate("SearchTitleWd", "Batch Download"));
}

// Sets two texts: the label the user reads and the invisible one on the button. For 4 the label
// says "SoundCloud", 10 characters, while the button gets the spaced form of 19. An unlisted value
// such as 3 returns before either is touched, so the previous name stays.
void SearchTitleWd::setSearchSource(int source)
{
    QString name;
    QString hidden;
    switch (source) {
    case 1:
        name = hidden = QStringLiteral("YouTube");
        break;
    case 2:
        name = hidden = QStringLiteral("4Shared");
        break;
    case 4:
        name = QStringLiteral("SoundCloud");
        // The button's own text is invisible; it only widens the button.
        hidden = QStringLiteral("S o u n d C l o u d");
        break;
    case 5:
        name = hidden = QStringLiteral("Jamendo");
        break;
    default:
        return;
    }
    m_sourceTitle->setText(name);
    m_sourceBtn->setText(hidden);
}

void SearchTitleWd::showSourceList(bool show)
{
    // hideUser() wins over the request: with it set, the button stays hidden even for show = true.
    m_sourceBtn->setVisible(show && !AppInfo::Instance()->hideUser());
}

void SearchTitleWd::showFilterList(bool show)
{
    m_filterBtn->setVisible(show);
}

void SearchTitleWd::showBatchDownloadBtn(bool show)
{
    m_batchBtn->setVisible(show);
}

// isVisible() also depends on the parents, so this is false while the bar or its page is hidden,
// even after showBatchDownloadBtn(true).
bool SearchTitleWd::isBatchDownloadBtnShow() const
{
    return m_batchBtn->isVisible();
}

// The title has its own style sheet, so its colour is switched here to match the button's hover
// rule. setStyleSheet() replaces the label's whole sheet, which is why size and background are
// repeated.
void SearchTitleWd::onBatchBtnEnter()
{
    m_batchIcon->setPixmap(QPixmap(QStringLiteral(":/image/Download@2x.png")));
    m_batchTitle->setStyleSheet(
        QStringLiteral("font-size: 14px;color: %1; background: none;").arg(AppColor::Instance()->appButtonText()));
}

void SearchTitleWd::onBatchBtnLeave()
{
    m_batchIcon->setPixmap(QPixmap(QStringLiteral(":/image/batch_download@2x.png")));
    m_batchTitle->setStyleSheet(
        QStringLiteral("font-size: 14px;  color: %1; background: none;").arg(AppColor::Instance()->appButton()));
}

// Unlike the other two buttons, this one asks for its list on a click alone; hovering just changes
// its look.
void SearchTitleWd::onBatchBtnClicked()
{
    emit sShowBatchList();
}

// Hovering already asks for the list, and a click asks again, so receivers can get
// sShowSourceList(true) twice in a row and must cope with that.
void SearchTitleWd::onSourceBtnEnter()
{
    m_sourceIcon->setPixmap(QPixmap(QStringLiteral(":/image/button_down_blue@2x.png")));
    m_sourceTitle->setStyleSheet(
        QStringLiteral("font-size: 14px;color: %1; background: none;").arg(AppColor::Instance()->appButton()));
    // Moves keyboard focus to the button on hover, so a widget that held it loses it without a
    // click.
    m_sourceBtn->setFocus(Qt::OtherFocusReason);
    emit sShowSourceList(true);
}

// Restores the look only and sends no signal, so leaving the button does not by itself ask for the
// list to close.
void SearchTitleWd::onSourceBtnLeave()
{
    m_sourceIcon->setPixmap(QPixmap(QStringLiteral(":/image/button_down@2x.png")));
    m_sourceTitle->setStyleSheet(QStringLiteral("font-size: 14px;  color: #333333; background: none;"));
}

void SearchTitleWd::onSourceBtnClicked()
{
    emit sShowSourceList(true);
}

// Works like onSourceBtnEnter(): highlight, take the focus, then ask for the list, which a
// following click requests once more.
void SearchTitleWd::onFilterBtnEnter()
{
    m_filterIcon->setPixmap(QPixmap(QStringLiteral(":/image/search_filter_active@2x.png")));
    m_filterTitle->setStyleSheet(
        QStringLiteral("font-size: 14px;  color: %1; background: none;").arg(AppColor::Instance()->appButton()));
    m_filterBtn->setFocus(Qt::OtherFocusReason);
    emit sShowFilterList(true);
}

void SearchTitleWd::onFilterBtnLeave()
{
    m_filterIcon->setPixmap(QPixmap(QStringLiteral(":/image/search_filter@2x.png")));
    m_filterTitle->setStyleSheet(QStringLiteral("font-size: 14px;  color: #585858; background: none;"));
}

void SearchTitleWd::onFilterBtnClicked()
{
    emit sShowFilterList(true);
}

// Sent when the pointer leaves the bar as a whole. Moving from the bar onto one of its buttons is
// no leave for the bar, since the buttons are its children.
void SearchTitleWd::leaveEvent(QEvent *event)
{
    emit sSearchTitleLeaveEvent();
    QFrame::leaveEvent(event);
}

void SearchTitleWd::changeEvent(QEvent *event)
{
    // The source title is left alone because it names the chosen site. The width is fixed anew
    // each time, so it can shrink again: switching to "it" gives 190, and going on to a language
    // outside the list gives 159. Until the first such event, only the minimum width from the
    // constructor applies.
    if (event->type() == QEvent::LanguageChange) {
        m_filterTitle->setText(QCoreApplication::translate("SearchTitleWd", "Filters"));
        m_batchTitle->setText(QCoreApplication::translate("SearchTitleWd", "Batch Download"));
        m_batchBtn->setFixedWidth(needsWideBatchButton(LinkTranslatorManage::Instance()->currentLanguage())
                                      ? kWideBatchWidth
                                      : kBatchWidth);
    }
    QFrame::changeEvent(event);
}
