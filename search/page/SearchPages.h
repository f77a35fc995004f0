#pragma once

#include <QWidget>

// The search result pages; built and shown or hidden by the middle area
// only.
//
// First cut: an empty page. GUI thread.
class SearchPages : public QWidget
{
    Q_OBJECT
public:
    explicit SearchPages(QWidget *parent = nullptr);
};
