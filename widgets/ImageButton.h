#pragma once

#include <QWidget>

namespace Ui {
class image_buttonClass;
}

// An icon and a text that act as one checkable tab: hovering an unchecked tab
// shows its hover icon in the checked colour, a checked tab shows its checked
// icon and colour. A press emits sClicked(); checking is up to the owner.
class ImageButton : public QWidget
{
    Q_OBJECT

public:
    explicit ImageButton(QWidget *parent = nullptr);
    ~ImageButton() override;

    // The hover colour is kept, but hovering shows the checked colour.
    void setTextColor(QString normal, QString hover, QString checked);
    // Resource paths of the three icons; shows the normal one.
    void setIcon(QString normal, QString hover, QString checked);
    void setText(QString text);
    void setSpacing(int spacing);
    void setMargin(int left, int top, int right, int bottom);
    void setIconSize(int width, int height);
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }

signals:
    void sClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Ui::image_buttonClass *ui;
    QString m_normalIcon;
    QString m_hoverIcon;
    QString m_checkedIcon;
    QString m_normalColor;
    QString m_hoverColor;
    QString m_checkedColor;
    bool m_checked = false;
    QString m_uncheckedStyle;
    QString m_checkedStyle;
};
