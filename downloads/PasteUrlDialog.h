#pragma once

#include "widgets/BaseDialog.h"

#include <QJsonArray>
#include <QMetaObject>
#include <QPoint>
#include <QString>
#include <QStringList>

class BubbleTipsWidget;
class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;
class StdCheckIconButton;
class StdIconDropdown;
class StdLabel;

// The modal dialog in which the user pastes links, chooses the format (MP3
// or MP4), the quality, the subtitle language and the save folder, and
// starts the downloads. The choices are kept in the settings from one
// opening to the next; for the first 100 ms after construction (while the
// lists are filled) changes are shown but not stored.
//
// Download splits the text into single links, playlist links and clips
// inside playlists (asking whether a clip means its whole playlist), hands
// playlist links to the playlist loader and turns each single link into a
// library row and a parse-and-download request.
//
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
    // The global point where the playlist loader's download ball starts.
    void setAnimationStartPos(const QPoint &pos);
    QPoint animationStartPos() const { return m_animationStartPos; }

    // Fills the format list with the formats' names and selects the stored
    // format (or the first).
    void setFormat(QJsonArray formats);
    // Shows the folder, shortened in the middle; the folder used by Download
    // is not changed.
    void setLocationDir(QString dir);
    // Splits `text` into single links (sorted, without duplicates; replaces
    // `singles`) and playlist links (`playlists` is cleared first). Clips
    // inside playlists are asked about: the whole playlist adds each to
    // `playlists` with the whole-list marker, the clip alone appends each to
    // `singles`. The dialog is accepted before that question shows.
    void parseUrls(QString text, QStringList &singles, QStringList &playlists);

    // The formats the dialog offers, as data: [{"name", "type", "quality":
    // [{"name", "value"}, ...]}, ...], "MP3" (audio) first, then "MP4"
    // (video) whose first quality is named `bestName`.
    static QJsonArray formatList(const QString &bestName);

    // Options of other openers of this dialog; nothing in the application
    // calls them.
    void setName(QString name);
    void init();
    void setTitle(QString title);
    void setNotice(QString text, QString url);
    void setExamples(QString text);
    void setHideAdvancedSetting(bool hide);
    void setHideSubtitle(bool hide);
    void setIsPorn(bool porn);
    void setTips(QString tips);
    void setHasSubtitle(bool has);
    void setHasThumbnails(bool has);
    void setIsNeedCheckUrl(bool need);
    void setCheckUrls(QJsonArray urls);
    void useLatestSetting();

    static bool _bOpen;

signals:
    // Declared for the opener; never emitted.
    void sSearchUrl(const QString &url);
    // The disk-full warning was answered OK: the opener shows the settings.
    void sShowSettingPage();

public slots:
    void onDownloadClicked();
    // Opens the notice link (or the adult-content page) and closes. Nothing
    // connects it.
    void onNoticeLinkClicked();
    void onFormatIndexChange(int nIndex);
    void onQualityIndexChange(int nIndex);
    void onSubtitlesLangIndexChange(int nIndex);
    void onLocationBtnClicked();
    void onUrlTextEditChanged();
    // A ticked box allows the automatic pop-up, so the stored setting is
    // the opposite of the box.
    void onParseAutoCheckToggled(bool flag);
    // Stores the opposite of the flag. Nothing connects it.
    void onParseSubtitlesCheckToggled(bool flag);
    void onClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void connectQualityHandler();

    // The form.
    QLabel *m_tipsLabel = nullptr;
    QTextEdit *m_urlEdit = nullptr;
    StdLabel *m_noticeLabel = nullptr;
    QPushButton *m_helpBtn = nullptr;
    QWidget *m_optionsWidget = nullptr;
    QWidget *m_subtitleBlock = nullptr;
    QLabel *m_subtitlesLabel = nullptr;
    StdIconDropdown *m_formatCombo = nullptr;
    StdIconDropdown *m_qualityCombo = nullptr;
    StdIconDropdown *m_langCombo = nullptr;
    QLabel *m_locationTitle = nullptr;
    QLabel *m_locationEdit = nullptr;
    QPushButton *m_locationBtn = nullptr;
    StdCheckIconButton *m_autoCheck = nullptr;
    QLabel *m_autoCheckLabel = nullptr;
    QPushButton *m_downloadBtn = nullptr;
    QPushButton *m_closeBtn = nullptr;

    QString m_name;
    QString m_noticeUrl;
    QString m_locationDir;
    QJsonArray m_formats;
    QJsonArray m_qualities;
    int m_fileType = 0;
    int m_quality = 0;
    int m_defaultQualityIndex = -1;
    int m_qualityIndex = 0;
    bool m_bPorn = false;
    bool m_bReady = false;
    BubbleTipsWidget *m_tips = nullptr;
    QPoint m_animationStartPos;
    QMetaObject::Connection m_qualityConnection;
};
