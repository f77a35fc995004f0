#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// One chip of the result filter panel: a site filter's name, its state as
// the site reported it, and the site-relative search URL it leads to. Any
// press on the chip, and its close button, emit sClicked() with that URL.
// GUI thread.
class filterItemBtn : public QWidget
{
    Q_OBJECT
public:
    enum CheckState
    {
        Selected = 0,
        Normal = 1,
        Disabled = 2
    };

    explicit filterItemBtn(QWidget *parent = nullptr);

    // Sets the name and the normal look; the state is not touched.
    void setText(const QString &text);
    QString text() const;
    void setFilter(const QString &url);
    QString filter() const { return m_filter; }
    // Stores the state and applies its look; a disabled chip stays without
    // hover for good.
    void setChecked(filterItemBtn::CheckState state);
    filterItemBtn::CheckState checkState() const { return m_state; }
    bool isHoverEnabled() const { return m_hoverEnabled; }

signals:
    void sClicked(QString url);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyLook(const char *background, const char *textColour);

    QWidget *m_body = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_closeBtn = nullptr;
    QString m_filter;
    CheckState m_state = Normal;
    bool m_hoverEnabled = true;
};
