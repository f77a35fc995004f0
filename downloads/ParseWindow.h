#pragma once

#include "widgets/BaseDialog.h"

#include <QJsonArray>
#include <QMetaObject>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;
class StdCheckIconButton;
class StdIconDropdown;
class StdLabel;

// The older paste-link dialog, for an opener that supplies the formats and
// qualities (setFormat), the link filter and the texts, connects sSearchUrl
// and runs it modally. The user pastes one link per line, picks a format and
// a quality and presses Download: when the first link is a playlist or an
// Instagram link it goes back to the opener through sSearchUrl; otherwise
// each single link not already downloading with the same format and quality
// becomes a library record and a parse request. Nothing in the application
// opens it. GUI thread.
class ParseWindow : public BaseDialog
{
    Q_OBJECT
public:
    explicit ParseWindow(QWidget *parent = nullptr);

    // "instagram" (exactly) selects the short layout.
    void setName(QString name);
    void init();
    void setTitle(QString title);
    void setTips(QString tips);
    void setNotice(QString text, QString url);
    void setExamples(QString text);
    void setHideAdvancedSetting(bool hide);
    void setHideSubtitle(bool hide);
    void setHasSubtitle(bool has);
    // Shows or hides the hide-thumbnails box and its label; their row
    // stays hidden.
    void setHasThumbnails(bool show);
    // [{"name", "type": "video" | "audio" | "photo", "quality": [{"name",
    // "value"}, ...]}, ...]; selects the first format.
    void setFormat(QJsonArray formats);
    void setIsNeedCheckUrl(bool need);
    // Strings of which a link must contain one while link checking is on.
    void setCheckUrls(QJsonArray urls);
    void setIsPorn(bool porn);
    // Shows the folder cut in the middle; Download uses the dialog's own.
    void setLocationDir(QString dir);
    void useLatestSetting();

    void setUrls(const QString &text);

signals:
    // The first pasted link, when it is a playlist or an Instagram link.
    void sSearchUrl(QString url);

public slots:
    void onDownloadClicked();
    void onNoticeLinkClicked();
    void onFormatIndexChange(int nIndex);
    void onQualityIndexChange(int nIndex);
    void onLocationBtnClicked();
    void onUrlTextEditChanged();
    void onClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void connectQualityHandler();
    // The links of the text in order: one per valid line, or with link
    // checking on one per check string the line contains.
    QStringList linksOf(const QString &text) const;
    void tell(const QString &message);

    QLabel *m_tipsLabel = nullptr;
    QTextEdit *m_urlEdit = nullptr;
    StdLabel *m_noticeLink = nullptr;
    StdLabel *m_noticeArrow = nullptr;
    QWidget *m_optionsWidget = nullptr;
    StdIconDropdown *m_formatCombo = nullptr;
    StdIconDropdown *m_qualityCombo = nullptr;
    QLabel *m_advancedLabel = nullptr;
    StdCheckIconButton *m_subtitlesCheck = nullptr;
    QLabel *m_subtitlesLabel = nullptr;
    QWidget *m_thumbnailsRow = nullptr;
    StdCheckIconButton *m_thumbnailsCheck = nullptr;
    QLabel *m_thumbnailsLabel = nullptr;
    QWidget *m_saveFolderWidget = nullptr;
    QLabel *m_locationEdit = nullptr;
    QPushButton *m_locationBtn = nullptr;
    QPushButton *m_downloadBtn = nullptr;
    QPushButton *m_closeBtn = nullptr;

    QString m_name;
    QString m_noticeUrl;
    QString m_locationDir;
    QJsonArray m_formats;
    QJsonArray m_qualities;
    int m_mediaKind = 0; // 1 video, 2 audio, 3 photo
    int m_quality = 0;
    int m_defaultQualityIndex = -1;
    int m_qualityIndex = 0;
    bool m_bPorn = false;
    bool m_checkUrls = false;
    QJsonArray m_checkStrings;
    QMetaObject::Connection m_qualityConnection;
};
