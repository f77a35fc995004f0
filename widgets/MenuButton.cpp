/*
 * Keeps the look of a navigation entry in step with its checked state. Backgrounds come from the
 * style sheet's state rules, while the icon, the title colour and the tail are set by hand in
 * onToggled(), which every change of state reaches through the toggled signal. The hover handlers
 * restore the unchecked look of an unchecked entry and set the sheet again. Title, icon and tail
 * are placed from the button's size at the call, so it needs its final size first.
 */
#include "widgets/MenuButton.h"

#include "core/AppColor.h"
#include "ui_MenuButton.h"
#include "widgets/MenuButtonParts.h"

namespace {
const QString kCheckedBackground = QStringLiteral("rgba(83, 170, 255, 1)");
const QString kHoverBackground = QStringLiteral("rgba(217, 236, 255, 1)");
const QString kCheckedTitle = QStringLiteral("color: #FFFFFF;");
const QString kUncheckedTitle = QStringLiteral("color: #5C5C5C;");

// %1 is the badge colour, %2 the checked and %3 the hover background. The #number rule outranks
// the plain QLabel rule by its id, so the badge keeps its own font and white text.
const QString kStyle = QStringLiteral(
    "QPushButton{background:transparent;text-align:left;padding-left:57px;font-size:14px;font-weight:400;"
    "color:#FFFFFF;border-radius:0px;line-height:22px;}"
    "QPushButton QLabel{font-size:14px;font-weight:400;color:#5C5C5C;}"
    "QPushButton #number{border-radius:3px;line-height:13px;qproperty-alignment:AlignCenter;font-size:11px;"
    "font-weight:600;color:#FFFFFF;background:%1;}"
    "QPushButton:checked{background:%2;}"
    "QPushButton:!checked:hover{background:%3;}");
} // namespace

MenuButton::MenuButton(QWidget *parent)
    : QPushButton(parent)
    , ui(new Ui::MenuButton)
{
    ui->setupUi(this);
    setStyleSheet(kStyle.arg(AppColor::Instance()->badge(), kCheckedBackground, kHoverBackground));
    setCheckable(true);
    // Checking one entry unchecks its siblings under the same parent; each of those gets
    // toggled(false) and so drops its checked look without the owner's help.
    setAutoExclusive(true);
    ui->head->setAttribute(Qt::WA_TranslucentBackground);
    ui->title->setAttribute(Qt::WA_TranslucentBackground);
    ui->tail->setAttribute(Qt::WA_TranslucentBackground);
    ui->head->setScaledContents(true);
    ui->tail->setScaledContents(true);
    ui->tail->hide();
    ui->number->hide();
    connect(this, &QPushButton::toggled, this, &MenuButton::onToggled);
}

MenuButton::~MenuButton()
{
    delete ui;
}

void MenuButton::setTitle(QString title)
{
    MenuButtonParts::placeTitle(ui->title, this, title);
}

void MenuButton::setIcon(QPixmap normal, QPixmap checked)
{
    m_normalIcon = normal;
    m_checkedIcon = checked;
    // Centred vertically for the current height: a button 40 high puts the 16-pixel icon at y 12.
    ui->head->setGeometry(11, (height() - 16) / 2, 16, 16);
    // Chosen by state, so icons may also be replaced while the entry is checked.
    ui->head->setPixmap(isChecked() ? m_checkedIcon : m_normalIcon);
}

void MenuButton::setTailIcon(QPixmap pixmap)
{
    MenuButtonParts::placeTail(ui->tail, this, pixmap);
}

void MenuButton::setNumberPosition(QRect rect)
{
    ui->number->setGeometry(rect);
}

void MenuButton::showNumber(unsigned int count)
{
    // Navigation entries never show a count: the badge is filled but hidden.
    MenuButtonParts::fillNumber(ui->number, count);
}

void MenuButton::showUncheckedLook()
{
    ui->head->setPixmap(m_normalIcon);
    // A sheet on the label itself wins over the button's QLabel rule, which is why the title
    // colour has to be switched here.
    ui->title->setStyleSheet(kUncheckedTitle);
}

void MenuButton::onToggled(bool checked)
{
    ui->tail->setVisible(checked);
    if (checked) {
        ui->head->setPixmap(m_checkedIcon);
        ui->title->setStyleSheet(kCheckedTitle);
    } else {
        showUncheckedLook();
    }
    // Applies the checked-state rules anew.
    setStyleSheet(styleSheet());
}

void MenuButton::enterEvent(QEvent *event)
{
    if (!isChecked()) {
        showUncheckedLook();
        setStyleSheet(styleSheet());
    }
    QWidget::enterEvent(event);
}

void MenuButton::leaveEvent(QEvent *event)
{
    if (!isChecked())
        showUncheckedLook();
    setStyleSheet(styleSheet());
    QWidget::leaveEvent(event);
}
