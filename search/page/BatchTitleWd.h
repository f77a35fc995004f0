#pragma once

#include "core/LanguageNotify.h"

#include <QString>
#include <QWidget>

#include <functional>

class Button;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpacerItem;
class StdIconDropdown;

// The bar a results page shows above its list in batch mode: format and
// quality, the save folder with "Change", "Skip downloaded", "Close" and
// "Download". It downloads nothing itself: "Download" becomes a type (1
// audio, 3 video), a quality code and a folder in sDownload, which the page
// turns into the batch request. The full bar shows every row; the thin bar
// (posts) only the folder row, a second "Close" and "Download". GUI thread.
class BatchTitleWd : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    enum BATCH_STYLE {
        FULL_STYLE = 0,
        THIN_STYLE = 1,
    };
    Q_ENUM(BATCH_STYLE)

    explicit BatchTitleWd(QWidget *parent = nullptr);

    // Full: 141 pixels with the format row, the second "Close" hidden. Any
    // other style: 113 pixels without the format row.
    void setBatchStyle(BATCH_STYLE style);
    // Thin hides the format row and "Skip downloaded" and shows the second
    // "Close"; the height is left to the caller.
    void showThinState(bool thin);
    void setAllDownBtnEnable(bool enable);
    // "mp3" or "mp4".
    QString getCheckedFormat() const;
    // MP3 when the stored download format is exactly "mp3", MP4 otherwise.
    void setDownloadFormat();

    // Called by the results page; the bar has nothing to do for them.
    void selectDefaultQuality() {}
    void resetQualityOption() {}
    void nothingToDownload() {}
    void showAudioOptions(bool) {}
    void showVideoOptions(bool) {}

    // The quality text of the list mapped to the type and quality code that
    // sDownload carries; false for a text outside the table.
    static bool qualityFor(const QString &text, int *type, QString *quality);

    // Test seam: the clock of the 1000 ms guard against double clicks on
    // "Download", in milliseconds since the epoch; an empty function goes
    // back to the system clock.
    static void setClock(std::function<qint64()> clock);

    // Retranslation runs from changeEvent().
    void onLanguageChangedNotify() override {}

signals:
    void sClose();
    void sDownload(int type, QString quality, QString path);
    void sUpdateRepeatDownState(QString format);

public slots:
    void onBatchTitleCloseBtnClicked();
    void onBatchTitlePathBtnClicked();
    void onBatchTitleDownloadBtnClicked();
    void onFmtComboxIndexChanged(int index);
    void onSkipDownloadedChange();
    void onGlobalLocationChange(QString path);
    void onUseLocation(int locationId, QString location) { Q_UNUSED(locationId) Q_UNUSED(location) }
    void onButtonClicked(QAbstractButton *btn, bool checked) { Q_UNUSED(btn) Q_UNUSED(checked) }

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void initUI();
    void retranslateUi();
    void showCurrentFolder(const QString &folder);
    Button *closeButton(QWidget *parent, const char *name, QLabel **icon, QLabel **label);

    bool m_useCustomFolder = false;
    QString m_customFolder;
    QString m_currentFolder;
    qint64 m_lastDownloadClick = 0;

    QWidget *m_formatRow = nullptr;
    QLabel *m_formatLabel = nullptr;
    QLabel *m_qualityLabel = nullptr;
    StdIconDropdown *m_fmtCombox = nullptr;
    StdIconDropdown *m_qualityCombox = nullptr;
    Button *m_closeBtn = nullptr;
    QLabel *m_closeIcon = nullptr;
    QLabel *m_closeLabel = nullptr;
    QSpacerItem *m_rowGap = nullptr;
    QLabel *m_locationLabel = nullptr;
    QLabel *m_pathLabel = nullptr;
    QPushButton *m_pathBtn = nullptr;
    Button *m_closeBtn2 = nullptr;
    QLabel *m_closeIcon2 = nullptr;
    QLabel *m_closeLabel2 = nullptr;
    Button *m_downloadBtn = nullptr;
    QCheckBox *m_skipDownCheckbox = nullptr;
};
