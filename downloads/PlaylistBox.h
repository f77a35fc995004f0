#pragma once

#include "widgets/BaseDialog.h"

#include <QString>

class QLabel;
class QPushButton;
class StdLabel;

// The question whether a link to one clip inside a playlist means the whole
// playlist or only the clip. Callers create it on the stack, call setUrl()
// and run it: accepted (1) means the whole playlist, rejected the clip.
// GUI thread.
class PlaylistBox : public BaseDialog
{
    Q_OBJECT
public:
    explicit PlaylistBox(QWidget *parent = nullptr);

    // A link shows it above the one-link question; an empty text asks the
    // question for several links and keeps the link shown before.
    void setUrl(const QString &url);
    QString url() const { return m_url; }

public slots:
    void onUrlTextClicked();

private:
    QString m_url;
    StdLabel *m_urlText = nullptr;
    QLabel *m_msgText = nullptr;
    QPushButton *m_showPlaylistBtn = nullptr;
    QPushButton *m_showClipBtn = nullptr;
};
