#pragma once

#include <QFrame>

class StdLoading;

// The translucent loading overlay of the search pages: a faint white veil
// with a running spinner in its middle. Its owner shows, hides and sizes it
// over the busy area; the spinner runs for the overlay's whole life. An owner
// that wants no veil replaces the overlay's style sheet. GUI thread.
class SearchLoadingWd : public QFrame
{
    Q_OBJECT
public:
    explicit SearchLoadingWd(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    StdLoading *m_animation = nullptr;
};
