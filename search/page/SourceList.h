#pragma once

#include <QFrame>
#include <QVector>

class QLabel;
class QPushButton;

// The drop-down of search sources of a results page: YouTube, YouTube
// Music, Jamendo, 4Shared and SoundCloud. A row emits sUseSource() with the
// source's name. The list hides on focus loss and when the pointer leaves
// it. GUI thread.
class SourceList : public QFrame
{
    Q_OBJECT
public:
    explicit SourceList(QWidget *parent = nullptr);

    // Marks a row: 0 YouTube, 1 Jamendo, 2 4Shared, 3 SoundCloud, 4 YouTube
    // Music; any other index marks none.
    void setIndex(int index);
    int index() const { return m_index; }

signals:
    void sUseSource(QString source);
    void sSearchTitleLeave();

public slots:
    void onYoutubeBtnClicked();
    void onYoutubeMusicBtnClicked();
    void onJamendoBtnClicked();
    void onFourSharedBtnClicked();
    void onSoundCloudBtnClicked();
    void onSearchTitleLeave();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Row
    {
        QPushButton *button = nullptr;
        QLabel *check = nullptr;
        QLabel *text = nullptr;
    };

    Row addRow(const char *button, const char *check, const char *text, int textWidth);
    void choose(const QString &source, const QString &analyticsValue);

    // In setIndex() order.
    QVector<Row> m_rows;
    int m_index = 0;
    bool m_hovered = false;
};
