#pragma once

#include <QTextDocument>

class QTextEdit;

// A text document that loads nothing a text names: images, style sheets and
// linked documents referred to in rich text from a server or a file are
// neither fetched from the network nor read from the file system (a name
// like "/dev/zero" would otherwise be read by the text engine). They show as
// missing; the text itself shows as usual. GUI thread.
class OfflineTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit OfflineTextDocument(QObject *parent = nullptr);

    // Gives `view` an offline document of its own (a child of the view, with
    // the old one's text, font and margin) in place of its current one.
    static void install(QTextEdit *view);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
