#pragma once

#include "widgets/BaseDialog.h"
#include "workspace/LyricInfo.h"

#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;
class SearchLoadingWd;

// The lyrics preview of one search result, opened modally by its result row.
// Shows the synchronised lyrics (time stamps included) when there are any,
// with a check box to switch to the plain lyrics, and copies or saves the
// text shown. Lyrics are shown as plain text, never as markup. While the row
// still fetches the lyrics a loading overlay covers the dialog. GUI thread.
class PreviewWd : public BaseDialog
{
    Q_OBJECT
public:
    explicit PreviewWd(QWidget *parent = nullptr);

    // Shows the lyrics and hides the loading overlay.
    void setLrcInfo(const LyricInfo &info);
    // The base name the Download button saves under.
    void setFileName(const QString &name) { fileName = name; }
    // Shows the loading overlay until the next setLrcInfo.
    void startPreview();

    // The text shown, as it would be copied or saved.
    QString shownText() const;

public slots:
    // Synchronised lyrics when checked, plain lyrics otherwise.
    void onCheckToggled(bool bToggled);

protected:
    void changeEvent(QEvent *event) override;

private:
    void initUI();
    void retranslate();
    void onCopyClicked();
    void onDownloadClicked();
    void onCloseClicked();

    QString plainLyrics;
    QString syncedLyrics;
    QString songInfo = QStringLiteral("");
    QString fileName;

    QWidget *m_content = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_closeBtn = nullptr;
    QTextEdit *m_textEdit = nullptr;
    QCheckBox *m_checkBox = nullptr;
    QPushButton *m_copyBtn = nullptr;
    QPushButton *m_downloadBtn = nullptr;
    SearchLoadingWd *m_loading = nullptr;
};
