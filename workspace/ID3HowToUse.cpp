/*
 * Builds the guide's form inside the dialog frame, then routes the arrow buttons through
 * changePage, which sets picture, arrows and dots together from one page number. The stored page
 * moves only there, so the arrows can simply ask for one more or one less.
 */
#include "workspace/ID3HowToUse.h"
#include "ui_ID3HowToUse.h"

#include <QLabel>
#include <QPushButton>

namespace {
const int kPageCount = 3;
const char *const kDotStyle = "border-radius:4px;background:rgba(255, 255, 255, 0.5);";
const char *const kCurrentDotStyle = "border-radius:4px;background:rgba(255, 255, 255, 1);";
} // namespace

ID3HowToUse::ID3HowToUse(QWidget *parent)
    : BaseDialog(parent, false)
    , ui(new Ui::lrc_how_to_useClass)
{
    m_closeBtn = new QPushButton(this);
    // The caption goes before the dialog is fitted, so that it takes no
    // room: the dialog is exactly the size of its form.
    showCaption(false);
    setCaptionHeight(40);
    enableCaptionCanMove(false);
    ui->setupUi(baseMainFrame);
    setWindowTitle(baseMainFrame->windowTitle());
    useFrameSize();
    setBorderRadius(4);

    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setStyleSheet(QStringLiteral(
        "background: rgba(0,0,0,0.01); border:0px;border-image:url(:/image/close-56x56.png)"));
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    // The form's widget exists only after setupUi, so the button moves into it here; setParent
    // hides a widget, hence the show() below.
    m_closeBtn->setParent(ui->widget);
    m_closeBtn->setGeometry(1000, 40, 40, 40);
    m_closeBtn->show();

    m_page = 0;
    changePage(0);
    connect(ui->nextPage, &QPushButton::clicked, this, [this] { changePage(m_page + 1); });
    connect(ui->prePage, &QPushButton::clicked, this, [this] { changePage(m_page - 1); });
    connect(m_closeBtn, &QPushButton::clicked, this, &QDialog::accept);
}

ID3HowToUse::~ID3HowToUse()
{
    delete ui;
}

void ID3HowToUse::changePage(int page)
{
    // Rejected before anything changes: from page 2, a request for 3 leaves page 2 showing.
    if (page < 0 || page >= kPageCount)
        return;
    m_page = page;
    ui->prePage->setVisible(page != 0);
    ui->nextPage->setVisible(page != kPageCount - 1);
    ui->guidLab->setPixmap(QPixmap(QStringLiteral(":/image/songvane/howToWd/how_use_%1.png").arg(page)));

    // Raising kPageCount needs another dot here, or the loop meets a null pointer, and another
    // picture, numbered from 0.
    QLabel *const dots[kPageCount] = {ui->oreder_1, ui->oreder_2, ui->oreder_3};
    // Every dot is reset first, so the previous page need not be known.
    for (QLabel *dot : dots) {
        dot->setStyleSheet(QLatin1String(kDotStyle));
        dot->setFixedSize(8, 8);
    }
    dots[page]->setFixedSize(16, 8);
    dots[page]->setStyleSheet(QLatin1String(kCurrentDotStyle));
}
