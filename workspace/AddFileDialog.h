#pragma once

#include "widgets/BaseDialog.h"

class ID3Info;

namespace Ui {
class AddFileDialog;
}

// The progress dialog of an import: the file being read, a counter of files
// read out of files found, a progress bar and "Cancel", which stops the
// import. GUI thread.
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

signals:
    void stop();

public slots:
    void onBtnCancelClicked();
    // The record's path and order number against the last total.
    void onFileAdded(ID3Info *id3);
    // The name middle-elided to the label's 300 pixels and "current/total";
    // the bar moves only when `total` is above 0.
    void setFileNameAndProgress(QString fileName, int current, int total);

private:
    Ui::AddFileDialog *ui;
    int m_total = 0;
};
