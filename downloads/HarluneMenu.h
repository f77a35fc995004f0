#pragma once

#include "widgets/BaseDialog.h"

class QPushButton;

// The sister-application menu of a downloaded row: "Add to Converter",
// "Add to Compressor", "Add to Trimmer", "Add to Merger". A click emits
// sAddConverter with the entry's index (0 to 3) and then closes the menu;
// losing the focus emits sClose() and closes it. GUI thread.
class HarluneMenu : public BaseDialog
{
    Q_OBJECT
public:
    explicit HarluneMenu(QWidget *parent = nullptr);

    // Sets the card's height to 156.
    void showMergerBtn(bool show);

signals:
    void sAddConverter(int index);
    void sClose();

public slots:
    void onAddConverter();
    void onAddCompressor();
    void onAddTrimmer();
    void onAddMerger();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void choose(int index);

    QPushButton *m_mergerBtn = nullptr;
};
