#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>

class Config;

namespace Ui {
class AutoCloseFloatTip;
}

// A dark hint bubble with one line of white text and a small pointer below
// it, closing itself 3000 ms after it was made. The static operations show
// the named download hints (some only once or twice per installation,
// counted in the configuration) and free hints at a global point; tips are
// children of the main window, freed once they closed (or with the window
// before that). GUI thread.
class AutoCloseFloatTip : public QDialog
{
    Q_OBJECT
public:
    explicit AutoCloseFloatTip(QWidget *parent = nullptr);
    ~AutoCloseFloatTip() override;

    // Sets the text, fits the tip to it and puts the pointer under the
    // middle of the tip.
    void setMsgText(QString text);

    static void showToolTip(QPoint pos, const QString &text);
    static void showSelectToDownloadToolTip(QPoint pos);
    static void showBatchDownloadToolTip(QPoint pos);
    static void showParseDownloadToolTip(QPoint pos);
    static void showHowToDownloadToolTip(QPoint pos);
    static void closeSelectToDownloadToolTip();
    static void closeBatchDownloadToolTip();
    static void closeParseDownloadToolTip();
    static void closeHowToDownloadToolTip();

    // The last tip of each kind; cleared when the tip is destroyed.
    static QPointer<AutoCloseFloatTip> msgBoxSelectToDownloadTooltip;
    static QPointer<AutoCloseFloatTip> msgBoxBatchDownloadTooltip;
    static QPointer<AutoCloseFloatTip> msgBoxParseDownloadTooltip;
    static QPointer<AutoCloseFloatTip> msgBoxHowToDownloadTooltip;

private:
    enum class PointerAt { Middle, End, Start };

    static void showNamedTip(QPointer<AutoCloseFloatTip> &slot, bool replaceOpen, QPoint pos,
                             const QString &text, PointerAt pointer);
    static void closeTip(QPointer<AutoCloseFloatTip> &slot);
    // Reads a tip's counter; when it is not above `limit`, stores it one
    // higher and returns true.
    static bool countShowing(int (Config::*read)(), void (Config::*write)(int), int limit);
    int textWidth(const QString &text) const;

    Ui::AutoCloseFloatTip *ui;
};
