#pragma once

#include "settings/UpgradeWindowDrag.h"

#include <QString>

class InstallerDownload;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QWidget;
class StdLabel;

// What the two installer download windows share, written once:
// UpgradeProgress10Dlg (the optional update, a top-level main window) and
// UpgradeProgressForce10Dlg (the required update, a modal dialog) derive
// from their Qt window class and from this. It holds the window's
// InstallerDownload, knows the form's widgets (each window has its own form,
// so that its texts translate in its own context), applies the common
// styles, shows percent and failure, opens the download page and drags the
// frameless window.
//
// GUI thread.
class UpgradeProgressCommon
{
public:
    // The window's download (tests read its call id and path).
    InstallerDownload *installerDownload() const { return m_download; }

    // Window and card size.
    static const int kWidth = 459;
    static const int kHeight = 506;

protected:
    // The form's widgets by their object names; cancelBtnLabel only in the
    // optional window.
    struct Form
    {
        QWidget *widget = nullptr;
        QLabel *label = nullptr;
        QTextBrowser *textBrowser = nullptr;
        QPushButton *clickHereDownloadBtn = nullptr;
        QProgressBar *progressBar = nullptr;
        QLabel *progressLabel = nullptr;
        QLabel *failedLabel = nullptr;
        StdLabel *retryBtnLabel = nullptr;
        StdLabel *cancelBtnLabel = nullptr;
        QPushButton *closeBtn = nullptr;
        // The face of an installer that arrived whole but could not be
        // opened: the note (in place of textBrowser), and where the file
        // is with the button that opens its folder (in place of the
        // progress row).
        QLabel *notOpenedLabel = nullptr;
        QWidget *progressRow = nullptr;
        QWidget *installerWidget = nullptr;
        QLineEdit *installerPathEdit = nullptr;
        QPushButton *openFolderBtn = nullptr;
    };

    // `window` is the deriving window itself; the download is its child.
    explicit UpgradeProgressCommon(QWidget *window);
    virtual ~UpgradeProgressCommon();
    UpgradeProgressCommon(const UpgradeProgressCommon &) = delete;
    UpgradeProgressCommon &operator=(const UpgradeProgressCommon &) = delete;

    // Keeps the form, moves the close button to the card's top-left corner,
    // sets the window's size and translucent background, appends the
    // common style sheets and `actionButtonStyle` (the action button's) and
    // connects the folder button.
    void setUpForm(const Form &form, const QString &actionButtonStyle);

    // The percent in the label and the bar.
    void showPercent(int percent);
    // "Failed" in place of the percent.
    void showFailed();
    // The percent in place of "Failed".
    void showDownloading();
    // The installer's note and its path (plain text, its end in sight) in
    // place of the explanation and the progress; the other two go back to
    // the download's face.
    void showNotOpened(const QString &path);

    // The download page (openUpgradeDownloadPage()). The window stays and
    // the download goes on.
    void openDownloadPage();

    // Dragging the frameless window with the left button; the caller passes
    // each event on to its base class afterwards.
    void dragPress(QMouseEvent *event);
    void dragMove(QMouseEvent *event);
    void dragRelease(QMouseEvent *event);

    // The download's face (explanation and progress row) or the
    // not-opened one.
    void showNotOpenedFace(bool notOpened);

    QWidget *m_window;
    InstallerDownload *m_download;
    Form m_form;
    UpgradeWindowDrag m_drag;
};
