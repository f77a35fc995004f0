/*
 * Shows eleven filter chips in three columns and keeps them in step with the site's search
 * response. The constructor places the chips from kChips; updateConfig() then takes the elements
 * of data.fit one by one to setFilterBtnState(), which finds the chip by its label and gives it a
 * state and a URL. A chip's sClicked() leads to onFilterClicked(), which hides the panel and
 * starts the search. Chips that the response does not name keep what they had.
 */
#include "search/page/filterWd.h"

#include "core/cjson.h"
#include "engine/Search.h"
#include "search/page/filterItemBtn.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>

namespace {
// column picks an entry of kColumnX and row is multiplied by kRowStep. "This year" with column 1
// and row 3 lands at x 146, y 126 inside the chip area.
struct ChipPlace
{
    const char *name;
    int column;
    int row;
    const char *label;
};

// In matching order: a "fit" element goes to the first chip with its label.
const ChipPlace kChips[] = {
    {"hdBtn", 0, 0, "HD"},
    {"_4kBtn", 0, 1, "4K"},
    {"subtitlesBtn", 0, 2, "Subtitles/CC"},
    {"liveBtn", 0, 3, "Live"},
    {"todayBtn", 1, 0, "Today"},
    {"weekBtn", 1, 1, "This week"},
    {"monthBtn", 1, 2, "This month"},
    {"yearBtn", 1, 3, "This year"},
    {"_4Minuts", 2, 0, "Under 4 minutes"},
    {"_4_20Minuts", 2, 1, "4 - 20 minutes"},
    {"over20Minuts", 2, 2, "Over 20 minutes"},
};
const int kColumnX[] = {0, 146, 291};
// A chip is 30 pixels high, which leaves 12 between rows. The fourth row ends at 3 * 42 + 30 =
// 156, exactly the height of the chip area, so a fifth would be cut off.
const int kRowStep = 42;

QLabel *addHeading(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 400; color: rgba(92, 92, 92, 1);"));
    return label;
}
} // namespace

filterWd::filterWd(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("filterWd"));
    resize(472, 254);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // The panel must be able to hold the focus, since losing it is one of the ways it closes.
    setFocusPolicy(Qt::StrongFocus);

    auto *outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    // Leaves a transparent border around the white body for the shadow to fall on; without it the
    // window's edge would cut the shadow.
    outer->setContentsMargins(15, 15, 15, 15);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget"));
    body->setAttribute(Qt::WA_StyledBackground);
    // The chips' inner widgets have the object name "widget" too, so this rule matches them as
    // well; the sheet each chip sets on itself is nearer and wins.
    body->setStyleSheet(QStringLiteral("#widget{background: white; border-radius: 8px;}"));
    outer->addWidget(body);

    addHeading(body, "label", QRect(20, 16, 121, 20))
        ->setText(QCoreApplication::translate("filterWdClass", "Features"));
    addHeading(body, "label_2", QRect(166, 16, 131, 20))
        ->setText(QCoreApplication::translate("filterWdClass", "Upload Date"));
    addHeading(body, "label_3", QRect(310, 16, 121, 20))
        ->setText(QCoreApplication::translate("filterWdClass", "Duration"));
    auto *chipArea = new QWidget(body);
    chipArea->setObjectName(QStringLiteral("widget_2"));
    chipArea->setGeometry(20, 48, 421, 156);

    for (const ChipPlace &place : kChips) {
        auto *chip = new filterItemBtn(chipArea);
        chip->setObjectName(QString::fromLatin1(place.name));
        chip->move(kColumnX[place.column], place.row * kRowStep);
        // Site labels, compared as they are: never translated.
        chip->setText(QString::fromLatin1(place.label));
        connect(chip, &filterItemBtn::sClicked, this, &filterWd::onFilterClicked);
        m_chips << chip;
    }

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setColor(QColor(0, 0, 0, 60));
    shadow->setOffset(2, 4);
    setGraphicsEffect(shadow);
}

void filterWd::updateConfig(const QString &response)
{
    const QJsonObject object = cjson::string_to_json(response);
    if (!object.contains(QLatin1String("data")))
        return;
    const QJsonObject data = object.value(QLatin1String("data")).toObject();
    if (!data.contains(QLatin1String("fit")))
        return;
    const QJsonArray fit = data.value(QLatin1String("fit")).toArray();
    // A "fit" that is not an array reads as an empty one, so the loop does not run.
    for (const QJsonValue &item : fit)
        setFilterBtnState(item.toObject());
}

void filterWd::setFilterBtnState(const QJsonObject &item)
{
    // A missing key at either level ends in an empty name, which matches no chip because all the
    // labels have text.
    const QString name = item.value(QLatin1String("label")).toObject().value(QLatin1String("simpleText")).toString();
    filterItemBtn *chip = nullptr;
    for (filterItemBtn *candidate : qAsConst(m_chips)) {
        if (candidate->text() == name) {
            chip = candidate;
            break;
        }
    }
    if (!chip)
        return;
    const QString status = item.value(QLatin1String("status")).toString();
    const bool disabled = status == QLatin1String("FILTER_STATUS_DISABLED");
    // A status other than selected or disabled, or none at all, counts as normal.
    if (status == QLatin1String("FILTER_STATUS_SELECTED"))
        chip->setChecked(filterItemBtn::Selected);
    else if (disabled)
        chip->setChecked(filterItemBtn::Disabled);
    else
        chip->setChecked(filterItemBtn::Normal);
    // A disabled chip keeps the URL it had.
    if (!disabled) {
        chip->setFilter(item.value(QLatin1String("navigationEndpoint"))
                            .toObject()
                            .value(QLatin1String("commandMetadata"))
                            .toObject()
                            .value(QLatin1String("webCommandMetadata"))
                            .toObject()
                            .value(QLatin1String("url"))
                            .toString());
    }
}

void filterWd::onFilterClicked(QString strFilter)
{
    // The panel is hidden before the search begins, so nothing the search triggers finds it still
    // open.
    hide();
    Search::Instance()->searchByFilter(Search::SiteYouTube, strFilter);
}

void filterWd::focusOutEvent(QFocusEvent *event)
{
    hide();
    QWidget::focusOutEvent(event);
}

void filterWd::enterEvent(QEvent *event)
{
    show();
    QWidget::enterEvent(event);
}

void filterWd::leaveEvent(QEvent *event)
{
    hide();
    QWidget::leaveEvent(event);
}
