#pragma once

#include <QMargins>
#include <QString>

class QLabel;
class QWidget;

// What the paste-link dialogs share: small builders for their forms, the
// save folder a request is given and the download ball. GUI thread.
namespace PasteLinkParts {

// A plain widget with that object name.
QWidget *container(QWidget *parent, const char *name);

// A layout of `widget` with that name, spacing and margins.
template <typename Layout>
Layout *layoutOf(QWidget *widget, const char *name, int spacing, QMargins margins = QMargins())
{
    auto *layout = new Layout(widget);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

// A label with that object name, text and style sheet.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QString &style);

// The save folder a request is given: forward slashes and one trailing "/".
QString requestFolder(const QString &folder);

// A download ball flies over the main window to its downloads button and is
// freed once it has landed; nothing without a main window.
void flyDownloadBall();

} // namespace PasteLinkParts
