#include "widgets/OutsideText.h"

#include "core/Formatting.h"

#include <QLabel>
#include <QTextDocument>

namespace OutsideText {

namespace {

// The most of one text a label is given: a text from outside may be
// megabytes long, and a label lays out all it is given.
constexpr int kMaxLabelCharacters = 4 * kMaxShownTextCharacters;

} // namespace

QString escaped(const QString &text)
{
    // Apostrophes too: our templates may quote attributes with them.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

void keepPlain(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
}

void setLabel(QLabel *label, const QString &text)
{
    keepPlain(label);
    label->setText(shown_text_capped(text, kMaxLabelCharacters));
}

QString toolTip(const QString &text)
{
    // A text that cannot pass for markup shows as it is; any other is
    // escaped (line breaks stay line breaks).
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString styledToolTip(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return format_tooltip_text(escaped(text));
}

void setToolTip(QWidget *widget, const QString &text)
{
    widget->setToolTip(toolTip(text));
}

} // namespace OutsideText
