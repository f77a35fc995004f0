#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

// What the more pop-ups of the music and video library rows share: a
// frameless white card of 34 px entries, each a button with a 16 x 16 icon
// above it that lets clicks through. An entry emits its signal and then
// closes the pop-up; losing the focus closes it too. A pop-up frees itself
// when it closes. GUI thread.
class LibraryMoreWd : public QDialog
{
    Q_OBJECT
public:
    // Where a pop-up of `size` opens for the cursor at `cursor`: left of the
    // cursor (at least at x 10), one pixel below it (at least at y 0), then
    // moved left and up to end inside `available`.
    static QPoint placeAtCursor(const QPoint &cursor, const QSize &size, const QRect &available);

    // Moves the pop-up to placeAtCursor() for the cursor and the primary
    // screen's available area, and shows it.
    void showAtCursor();

signals:
    void sMorePlay();
    void sMoreFolder();
    void sMoreLink();
    void sMoreDelete();

public slots:
    void onPlayBtnClick();
    void onFolderBtnClick();
    void onLinkBtnClick();
    void onDeleteBtnClick();

protected:
    // `hover` is the entries' hover background.
    LibraryMoreWd(QWidget *parent, const QString &objectName, const QString &hover);

    // An entry at `y`, `width` wide, with its icon at x 16, y + 9.
    QPushButton *addEntry(const char *buttonName, const char *iconName, const QString &icon, int y, int width,
                          QLabel **iconLabel = nullptr);
    static const int kEntryHeight = 34;

    // The four entries both pop-ups have, from `top` down; play at 0.
    void addCommonEntries(int playWidth, const QString &playIcon, int top, int width);
    // Makes the icons transparent for the mouse and connects the common
    // entries.
    void finish();
    // Emits through `emitter` and closes, unless the emission destroyed the
    // pop-up (its row removed by the owner).
    template <typename Emit>
    void emitAndClose(Emit emitter)
    {
        QPointer<LibraryMoreWd> alive(this);
        emitter();
        if (alive)
            close();
    }

    void focusOutEvent(QFocusEvent *event) override;

    QPushButton *m_playBtn = nullptr;
    QLabel *m_playIcon = nullptr;
    QPushButton *m_folderBtn = nullptr;
    QPushButton *m_linkBtn = nullptr;
    QPushButton *m_deleteBtn = nullptr;
};
