#pragma once

class QLabel;
class QWidget;
class StdLabel;

// The form the two "nothing found" panels share: a picture, a headline and a
// clickable contact line, centred. `contactHeight` is the contact line's
// largest height (two lines need more).
struct SearchNoFoundForm
{
    QLabel *picture = nullptr;
    QLabel *headline = nullptr;
    StdLabel *contact = nullptr;

    void setupUi(QWidget *panel, int contactHeight);
};

// The accent colour of the contact line's link part.
extern const char kSearchNoFoundAccent[];
