#pragma once

#include "widgets/BaseDialog.h"

class ID3Info;
class QTimer;

namespace Ui {
class AddFileDialog;
}

// The progress dialog of an import: the file being read, a counter of files
// read out of files found, a progress bar and "Cancel", which stops the
// import. GUI thread.
//
// An import reports every file found and every record read, often faster
// than the dialog (drawn whole with its shadow) can be painted: those
// reports show at most once per refresh interval, the latest one winning,
// so that the work of the GUI thread does not grow with the number of files.
class AddFileDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit AddFileDialog(QWidget *parent = nullptr);
    ~AddFileDialog() override;

    void initUI();
    void initConnect();

    // The bar's value for `current` files read out of `total` (total > 0).
    static int progressValue(int current, int total);

    // Test seam: the refresh interval of the reports (40 ms); 0 shows each
    // report at once. A report held back shows when the new interval ends.
    void setRefreshIntervalMs(int ms);

signals:
    void stop();

public slots:
    void onBtnCancelClicked();
    // The record's path and order number against the last total; the first
    // report of a refresh interval shows at once, the latest of the others
    // when it ends. The record is not kept.
    void onFileAdded(ID3Info *id3);
    // The number of audio files found so far, shown like onFileAdded.
    void onFilesFound(int total);
    // The name middle-elided to the label's 300 pixels and "current/total";
    // the bar moves only when `total` is above 0.
    void setFileNameAndProgress(QString fileName, int current, int total);

private:
    // Shows the report now when no refresh interval runs, else keeps it for
    // the interval's end.
    void report(const QString &fileName, int current, int total);
    void onRefresh();

    Ui::AddFileDialog *ui;
    int m_total = 0;
    QTimer *m_refresh = nullptr;
    bool m_held = false; // a report waits for the interval's end
    QString m_heldName;
    int m_heldCurrent = 0;
    int m_heldTotal = 0;
};
