#pragma once

#include "downloads/LibraryMoreWd.h"

// The video row's pop-up: Play Video, Open file Location, View source link,
// Delete.
class VideoMoreWd : public LibraryMoreWd
{
    Q_OBJECT
public:
    explicit VideoMoreWd(QWidget *parent = nullptr);
};
