#pragma once

#include <QString>

// One placement's advertisement: a picture with a text and a click target,
// placed at a corner of a view. Shared as std::shared_ptr<AdItem> by the
// advertisement service's maps and the views that show it; the service fills
// it on the GUI thread.
struct AdItem
{
    // Corner of the view the offset counts from.
    enum Position { UnknownPosition = -1, LeftTop = 0, LeftBottom = 1, RightTop = 2, RightBottom = 3 };
    // What a click does.
    enum ClickType { UnknownClick = -1, Explorer = 0, Browse = 1, BoxDialog = 2 };

    QString type;            // placement key ("Home", "Exit", ...)
    int position = UnknownPosition;
    int x = 0;
    int y = 0;
    int width = 0;           // 0 for "match-parent"
    int height = 0;
    QString pictureUrl;
    QString picturePath;     // local picture, once its download has started
    QString text;
    int clickType = UnknownClick;
    QString clickUrl;
    bool showBanner = false;
    QString newProductBannerUrl; // becomes the local picture once its download starts
    QString bannerUrl;
    QString bannerUrlText;
    int callbackId = -1;     // call id of the running picture download; -1 when none runs
};
