#include "widgets/OfflineTextDocument.h"

#include <QImage>
#include <QTextEdit>
#include <QVariant>

OfflineTextDocument::OfflineTextDocument(QObject *parent)
    : QTextDocument(parent)
{
}

void OfflineTextDocument::install(QTextEdit *view)
{
    QTextDocument *old = view->document();
    auto *document = new OfflineTextDocument(view);
    document->setDefaultFont(old->defaultFont());
    document->setDocumentMargin(old->documentMargin());
    document->setHtml(old->toHtml());
    // The editor frees the document it made itself.
    view->setDocument(document);
}

QVariant OfflineTextDocument::loadResource(int type, const QUrl &name)
{
    Q_UNUSED(name)
    // Something for every name: with nothing, the picture handler would
    // read the named file itself.
    if (type == QTextDocument::ImageResource) {
        QImage nothing(1, 1, QImage::Format_ARGB32);
        nothing.fill(Qt::transparent);
        return nothing;
    }
    return QString(QLatin1String(""));
}
