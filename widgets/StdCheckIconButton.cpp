/*
 * Draws a check box by laying an image label into a checkable button. A toggle and a resize both
 * feed the current sheet back through setStyleSheet(), which swaps the size rule applied last for
 * the one of the present m_iconSize. The resize therefore has to store the new size before that
 * call.
 */
#include "widgets/StdCheckIconButton.h"

#include "core/InitSkin.h"
#include "widgets/StyleSheetHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace {
const QString kDefaultSheet = QStringLiteral(
    "StdCheckIconButton{border:0px;color:#707070;background:#fff;}"
    "StdCheckIconButton[checked=\"true\"]{padding-bottom:0px;}"
    "StdCheckIconButton:hover{color:#818181;}");

// At an icon size of 30 the padding is 30 * 2 / 3 + 6 = 26 px and the font 30 * 3 / 5 = 18 px. The
// divisions drop the remainder, so 31 gives the same two values.
QString sizeRule(int iconSize)
{
    return QStringLiteral("StdCheckIconButton{ padding-left: %1px; text-align: left; font-size: %2px; } ")
        .arg(iconSize * 2 / 3 + 6)
        .arg(iconSize * 3 / 5);
}
} // namespace

StdCheckIconButton::StdCheckIconButton(QWidget *parent)
    : QPushButton(parent)
{
    m_iconSize = 30;
    m_uncheckedIcon = QPixmap(QStringLiteral(":/image/paste_url/checkbox.png"));
    m_checkedIcon = QPixmap(QStringLiteral(":/image/paste_url/%1/checkbox_checked.png").arg(brandKey()));

    setAttribute(Qt::WA_TranslucentBackground);
    setCheckable(true);
    // This is the class's own setStyleSheet(), which adds the default and size rules, so
    // m_iconSize must be set by now.
    setStyleSheet(QString());

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(m_iconSize, m_iconSize);
    m_iconLabel->setScaledContents(true);
    m_iconLabel->setPixmap(m_uncheckedIcon);
    m_layout->addWidget(m_iconLabel);

    connect(this, &QPushButton::toggled, this, &StdCheckIconButton::onToggled);
}

void StdCheckIconButton::setStyleSheet(const QString &styleSheet)
{
    const QString size = sizeRule(m_iconSize);
    const QString sheet = withoutFormerRules(styleSheet, m_appliedSizeRule, size);
    m_appliedSizeRule = size;
    QString result = withDefaultSheet(kDefaultSheet, sheet);
    // Keeps a sheet that was read back with this very rule in it from getting the rule twice.
    if (!sheet.contains(size))
        result += size;
    QWidget::setStyleSheet(result);
}

void StdCheckIconButton::onToggled(bool checked)
{
    m_iconLabel->setPixmap(checked ? m_checkedIcon : m_uncheckedIcon);
    // Qt evaluates a selector such as [checked="true"] when a sheet is applied, so a change of
    // state needs the sheet applied again.
    setStyleSheet(styleSheet());
}

void StdCheckIconButton::setIcon(QPixmap first, QPixmap second)
{
    Q_UNUSED(second)
    m_iconLabel->setPixmap(first);
}

void StdCheckIconButton::resizeEvent(QResizeEvent *event)
{
    m_iconSize = height();
    m_iconLabel->setFixedSize(m_iconSize, m_iconSize);
    setStyleSheet(styleSheet());
    QPushButton::resizeEvent(event);
}
