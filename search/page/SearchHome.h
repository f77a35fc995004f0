#pragma once

#include <QWidget>

// The search start page; built and shown or hidden by the middle area
// only.
//
// First cut: an empty page. GUI thread.
class SearchHome : public QWidget
{
    Q_OBJECT
public:
    explicit SearchHome(QWidget *parent = nullptr);
};
