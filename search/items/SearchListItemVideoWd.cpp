/*
 * Loads the video header's form and its picture once, and sets the form's texts again whenever a
 * language change event arrives.
 */
#include "search/items/SearchListItemVideoWd.h"
#include "ui_SearchListItemVideoWd.h"

#include <QEvent>
#include <QPixmap>

SearchListItemVideoWd::SearchListItemVideoWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SearchListItemVideoWd)
{
    ui->setupUi(this);
    ui->label->setPixmap(QPixmap(QStringLiteral(":/image/search_item_video@2x.png")));
}

SearchListItemVideoWd::~SearchListItemVideoWd()
{
    delete ui;
}

void SearchListItemVideoWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    // The base still receives the event afterwards.
    QWidget::changeEvent(event);
}
