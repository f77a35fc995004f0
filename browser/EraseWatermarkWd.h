#pragma once

#include <QWidget>

// A panel with one web view for a fixed external page (page id 0x20000000);
// built and hidden by the middle area.
//
// First cut: the panel; its view comes with the browser side windows.
// GUI thread.
class EraseWatermarkWd : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPageId = 0x20000000;

    explicit EraseWatermarkWd(QWidget *parent = nullptr);
};
