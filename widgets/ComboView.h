#pragma once

#include <QListView>

// The list of the drop-downs: texts at the left, item icons at the right.
class ComboView : public QListView
{
public:
    explicit ComboView(QWidget *parent = nullptr);

protected:
    QStyleOptionViewItem viewOptions() const override;
};
