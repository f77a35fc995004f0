#include "workspace/AddFileDialog.h"
#include "ui_AddFileDialog.h"

#include "core/Formatting.h"
#include "lyrics/ID3Info.h"

namespace {
const int kFileNameWidth = 300;
} // namespace

AddFileDialog::AddFileDialog(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::AddFileDialog)
{
    initUI();
    connect(ui->btnClose, &QPushButton::clicked, this, &AddFileDialog::onBtnCancelClicked);
}

AddFileDialog::~AddFileDialog()
{
    delete ui;
}

void AddFileDialog::initUI()
{
    // The caption band stays hidden but is where the dialog can be dragged.
    showCaption(false);
    setCaptionHeight(40);
    ui->setupUi(baseMainFrame);
    useFrameSize();
    setBorderRadius(4);
    enableCaptionCanMove(true);
    // The main window stays undimmed while an import shows its progress.
    setProperty("m_bNoUseMaskLayer", true);
}

void AddFileDialog::initConnect()
{
    connect(ui->btnClose, &QPushButton::clicked, this, &AddFileDialog::onBtnCancelClicked);
}

int AddFileDialog::progressValue(int current, int total)
{
    return current * 100 / total;
}

void AddFileDialog::onBtnCancelClicked()
{
    emit stop();
    close();
}

void AddFileDialog::onFileAdded(ID3Info *id3)
{
    if (!id3)
        return;
    setFileNameAndProgress(id3->path, id3->order, m_total);
}

void AddFileDialog::setFileNameAndProgress(QString fileName, int current, int total)
{
    ui->lblFileName->setText(format_middle_elide_text(fileName, ui->lblFileName->font(), kFileNameWidth));
    ui->lblPercent->setText(QStringLiteral("%1/%2").arg(current).arg(total));
    m_total = total;
    if (total > 0)
        ui->progressBar->setValue(progressValue(current, total));
}
