#include "widgets/DownloadWarningWd.h"
#include "ui_DownloadWarningWd.h"

#include "core/LinkTranslatorManage.h"

#include <QEvent>

DownloadWarningWd::DownloadWarningWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DownloadWarningWdClass)
{
    ui->setupUi(this);
    ui->widget->setStyleSheet(QStringLiteral("background:%1").arg(QStringLiteral("rgba(28, 141, 252, 1)")));
    connect(ui->closeBtn, &QPushButton::clicked, this, [this]() { hide(); });
    setText();
}

DownloadWarningWd::~DownloadWarningWd()
{
    delete ui;
}

void DownloadWarningWd::setText()
{
    ui->label->setText(
        tr("For YouTube download: Downloading too many videos in a short time may result in a temporary IP block by "
           "YouTube. We recommend limiting your total downloads(e.g., under 500 per day) and reducing the maximum "
           "number of Max download tasks(e.g., 3 or fewer)."));
    resetHeight();
}

void DownloadWarningWd::resetHeight()
{
    static const QStringList longTextLanguages = {QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("pt"),
                                                  QStringLiteral("pl")};
    if (longTextLanguages.contains(LinkTranslatorManage::Instance()->currentLanguage())) {
        setFixedHeight(78);
        return;
    }
    // The label's height for its text at the width the bar gives it now: a
    // resize reaches the bar before its inner layout has placed the label,
    // whose present height may still be that of another width or text.
    layout()->setGeometry(rect());
    ui->gridLayout->setGeometry(ui->widget->rect());
    const int labelHeight = ui->label->heightForWidth(ui->label->width());
    setFixedHeight(qMax(labelHeight, 44) + 22);
}

void DownloadWarningWd::resizeEvent(QResizeEvent *)
{
    setText();
}

void DownloadWarningWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        setText();
    else
        QWidget::changeEvent(event);
}
