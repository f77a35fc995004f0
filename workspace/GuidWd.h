#pragma once

#include <QString>
#include <QWidget>

class QDropEvent;

namespace Ui {
class guid_wdClass;
}

// The card that fills the match tab while no file has been imported: a big
// "+ Add Files" button, a drop area for files and folders, and a link to the
// how-to guide. It only reports; the workspace opens the file dialog, imports
// dropped files and shows the guide. GUI thread.
class GuidWd : public QWidget
{
    Q_OBJECT
public:
    explicit GuidWd(QWidget *parent = nullptr);
    ~GuidWd() override;

signals:
    void sAddFiles();
    void sShowHowToUse();
    // Connected directly: the receiver reads the event's URLs while the slot
    // runs and must not keep the event.
    void sFileDropped(QDropEvent *event);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLinkHovered(bool hovered);

    Ui::guid_wdClass *ui;
    QString m_linkStyle;      // the link as the form sets it
    QString m_linkHoverStyle; // fully opaque under the pointer
};
