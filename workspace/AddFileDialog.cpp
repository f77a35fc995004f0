/*
 * Shows an import's progress at a limited rate. A report arriving while no interval runs is
 * painted at once and starts a single-shot timer. Reports during the interval overwrite one held
 * report, which the timer's end paints before starting the next interval. Cancelling only emits
 * stop() and closes the dialog.
 */
#include "workspace/AddFileDialog.h"
#include "ui_AddFileDialog.h"

#include "core/Formatting.h"
#include "lyrics/ID3Info.h"

#include <QTimer>

namespace {
const int kFileNameWidth = 300;
const int kRefreshMs = 40;
} // namespace

AddFileDialog::AddFileDialog(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::AddFileDialog)
    , m_refresh(new QTimer(this))
{
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(kRefreshMs);
    connect(m_refresh, &QTimer::timeout, this, &AddFileDialog::onRefresh);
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
    // Integer division rounds down: 1 of 3 gives 33, and 299 of 300 still gives 99.
    return current * 100 / total;
}

void AddFileDialog::onBtnCancelClicked()
{
    emit stop();
    close();
}

void AddFileDialog::setRefreshIntervalMs(int ms)
{
    m_refresh->setInterval(ms);
    // A held report waits for this timeout. With 0 it comes at the next pass of the event loop.
    if (m_refresh->isActive())
        m_refresh->start();
}

void AddFileDialog::onFileAdded(ID3Info *id3)
{
    if (!id3)
        return;
    // A held total is newer than the painted one: with 50 on screen and 80 held, record 3 reports
    // 3/80.
    report(id3->path, id3->order, m_held ? m_heldTotal : m_total);
}

void AddFileDialog::onFilesFound(int total)
{
    report(QString(), 0, total);
}

void AddFileDialog::report(const QString &fileName, int current, int total)
{
    if (m_refresh->interval() > 0 && m_refresh->isActive()) {
        m_held = true;
        m_heldName = fileName;
        m_heldCurrent = current;
        m_heldTotal = total;
        return;
    }
    // Drops an older held report, which the timer would otherwise paint over this newer one.
    m_held = false;
    setFileNameAndProgress(fileName, current, total);
    if (m_refresh->interval() > 0)
        m_refresh->start();
}

void AddFileDialog::onRefresh()
{
    // The timer is not restarted here, so the next report after a quiet interval shows at once.
    if (!m_held)
        return;
    m_held = false;
    setFileNameAndProgress(m_heldName, m_heldCurrent, m_heldTotal);
    if (m_refresh->interval() > 0)
        m_refresh->start();
}

void AddFileDialog::setFileNameAndProgress(QString fileName, int current, int total)
{
    ui->lblFileName->setText(format_middle_elide_text(fileName, ui->lblFileName->font(), kFileNameWidth));
    ui->lblPercent->setText(QStringLiteral("%1/%2").arg(current).arg(total));
    m_total = total;
    if (total > 0)
        ui->progressBar->setValue(progressValue(current, total));
}
