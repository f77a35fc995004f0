/*
 * Loads the audio header's form and its picture once, and sets the form's texts again whenever a
 * language change event arrives.
 */
#include "search/items/SearchListItemAudioWd.h"
#include "ui_SearchListItemAudioWd.h"

#include <QEvent>
#include <QPixmap>

SearchListItemAudioWd::SearchListItemAudioWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SearchListItemAudioWd)
{
    ui->setupUi(this);
    ui->label->setPixmap(QPixmap(QStringLiteral(":/image/search_item_audio@2x.png")));
}

SearchListItemAudioWd::~SearchListItemAudioWd()
{
    delete ui;
}

void SearchListItemAudioWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    // The base still receives the event afterwards.
    QWidget::changeEvent(event);
}
