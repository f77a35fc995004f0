#pragma once

#include <QHeaderView>

// The file table's column header: white sections 24 pixels high with a light
// outline, the first label left-aligned, the others centred.
class TableHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TableHeader(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};
