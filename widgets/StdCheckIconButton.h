#pragma once

#include <QPixmap>
#include <QPushButton>

class QHBoxLayout;
class QLabel;

// A check box drawn as a checkable push button: a square image (unchecked or
// checked) as tall as the button, with the text, if any, after it. The
// padding and font size follow the button's height.
class StdCheckIconButton : public QPushButton
{
    Q_OBJECT

public:
    explicit StdCheckIconButton(QWidget *parent = nullptr);

    using QPushButton::setIcon;
    // Shows first at once; the next toggle shows the stored images again.
    void setIcon(QPixmap first, QPixmap second);

public slots:
    // Composes the default sheet, the given sheet and the size rule of the
    // current height. Hides QWidget::setStyleSheet.
    void setStyleSheet(const QString &styleSheet);
    void onToggled(bool checked);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_iconSize = 30;
    QPixmap m_uncheckedIcon;
    QPixmap m_checkedIcon;
    QHBoxLayout *m_layout = nullptr;
    QLabel *m_iconLabel = nullptr;
    // The size rule last applied, taken out when the height changes.
    QString m_appliedSizeRule;
};
