#pragma once

#include <QString>

class QLabel;
class QWidget;

// Text that came from outside the program (a server's answer, a web page, a
// tag or a file) is data, never markup. Shown as rich text, an "<img src=...>"
// in it would make the text engine read the named file whole on the GUI
// thread (a FIFO blocks the window for good, "/dev/zero" fills the memory),
// and links and styles in it would dress up as our own. Every label, tool tip
// and message box that shows such a text goes through here, which also gives
// a label no more of a text than a few thousand characters (a label lays out
// all it is given). GUI thread.
namespace OutsideText {

// `text` escaped for our own rich text around it (in an element or in a
// quoted attribute): shows as written.
QString escaped(const QString &text);

// Shows `text` on `label` as plain text, whatever the label showed before.
void setLabel(QLabel *label, const QString &text);
// For a label that shows nothing but such texts: plain text from now on.
void keepPlain(QLabel *label);

// A tool tip that shows `text` as written (a tool tip guesses its format from
// the text itself, so a plain tool tip is not safe): the text itself when it
// cannot pass for markup, else the text escaped.
QString toolTip(const QString &text);
// The same in the house tool tip style.
QString styledToolTip(const QString &text);
void setToolTip(QWidget *widget, const QString &text);

} // namespace OutsideText
