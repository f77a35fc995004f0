#include "browser/EraseWatermarkWd.h"

EraseWatermarkWd::EraseWatermarkWd(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EraseWatermarkWd"));
}
