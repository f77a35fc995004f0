#pragma once

#include "widgets/BaseDialog.h"

#include <QPoint>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;
class StdCheckIconButton;

// The modal dialog in which the user pastes links to download. This cut
// holds the link box, the automatic clipboard check box and the close
// button; the download choices and the Download button come later.
// While any paste-link dialog exists, _bOpen is true: the title bar's
// clipboard watch reads it so that it never opens a second one. GUI thread.
class PasteUrlDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit PasteUrlDialog(QWidget *parent = nullptr);
    ~PasteUrlDialog() override;

    // Replaces the text of the link box.
    void setUrls(const QString &text);
    QString urls() const;
    // The global point where the download animation starts.
    void setAnimationStartPos(const QPoint &pos);
    QPoint animationStartPos() const { return m_animationStartPos; }

    static bool _bOpen;

signals:
    void sSearchUrl(const QString &url);
    void sShowSettingPage();

public slots:
    // A ticked box allows the automatic pop-up, so the stored setting is
    // the opposite of the box.
    void onParseAutoCheckToggled(bool flag);
    void onClose();

private:
    QTextEdit *m_urlEdit = nullptr;
    StdCheckIconButton *m_autoCheck = nullptr;
    QLabel *m_autoCheckLabel = nullptr;
    QPushButton *m_closeBtn = nullptr;
    QPoint m_animationStartPos;
};
