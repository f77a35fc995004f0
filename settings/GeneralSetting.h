#pragma once

#include <QFrame>
#include <QString>

namespace Ui {
class generalSettingFrame;
}

// The General page of the settings dialog: the download location, the size
// of the embedded browser's cache with a link that clears it, starting the
// application at log-in, and hiding adult sites inside the program (that
// switch shows only in some brands; its setting is loaded and a missing row
// created in every brand).
//
// Like the download page it keeps, per setting, the value in effect (saved)
// and the value chosen; save() writes each pair that differs. Every change
// takes effect when it is made, so the dialog's save() at closing normally
// finds nothing left. GUI thread.
class GeneralSetting : public QFrame
{
    Q_OBJECT
public:
    explicit GeneralSetting(QWidget *parent = nullptr);
    ~GeneralSetting() override;

    // Object name of the delayed repaint of the folder label (a child of the
    // page, so it goes with it).
    static const char kRepaintTimerName[];
    // The widest the folder is shown, in the label's font.
    static constexpr int kFolderElideWidth = 380;
    // How long the clearing toast stays.
    static constexpr int kClearedToastMs = 400;

    // True when the download location or the start-at-log-in choice is
    // still to be written.
    virtual bool isNeedSave();
    // Writes the download location and the start-at-log-in choice when they
    // differ from what is in effect.
    virtual void save();
    // Loads the page from the configuration store (creating the adult row
    // when it is missing).
    void readDefaultSettings();
    void setAllStyle();
    // Rebuilds the cache line from the last measured size, with the link
    // underlined or plain.
    void set_underlineState(bool underline);

    // The cache line's size figure: bytes in MiB with two decimals.
    static QString cacheSizeText(qint64 bytes);
    // The "Change" button's width for a text that wide: the text plus 30,
    // or 96 for a text narrower than 80.
    static int changeButtonWidth(int textWidth);

public slots:
    void onChangeLocationBtnClicked();
    void onAutoSystemStartup(bool bFlag);
    void onShowAdult(bool bFlag);
    void onClearWebCache();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showFolder();
    int folderElideWidth() const;
    void fitChangeButton();

    Ui::generalSettingFrame *ui;

    QString m_location;
    QString m_newLocation;
    bool m_bShowAdult = true;
    bool m_bAutoStartupSaved = false;
    bool m_bAutoStartup = false;
    QString m_cacheTextFormat;
    // The web cache's size in bytes, measured when the page is built and
    // after each clearing.
    qint64 m_cacheBytes = 0;
};
