#include "downloads/ParseUrlGuid.h"

#include "core/IPCClient.h"
#include "core/cjson.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

ParseUrlGuid::ParseUrlGuid(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("parse_url_guidClass"));
    resize(747, 409);
    setMouseTracking(true);
    auto *grid = new QGridLayout(this);
    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("widget"));
    card->setFixedSize(480, 270);
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(QStringLiteral("QWidget#widget{\nbackground:rgba(252, 249, 255, 1);\nborder-radius:20px;\n}\n\n"
                                       "QWidget:hover#widget{\n\tborder:1px solid rgba(189,125,255);\n}"));
    grid->addWidget(card, 0, 0, Qt::AlignCenter);
    auto *inner = new QVBoxLayout(card);
    inner->setSpacing(31);
    auto *picture = new QLabel(card);
    picture->setObjectName(QStringLiteral("label"));
    picture->setFixedSize(105, 101);
    picture->setPixmap(QPixmap(QStringLiteral(":/image/download_list_widget/parse_add.png")));
    picture->setScaledContents(true);
    inner->addWidget(picture, 0, Qt::AlignHCenter);
    auto *caption = new QLabel(QCoreApplication::translate("parse_url_guidClass", "Click to paste URL(s)"), card);
    caption->setObjectName(QStringLiteral("label_2"));
    caption->setMinimumHeight(22);
    caption->setAlignment(Qt::AlignCenter);
    inner->addWidget(caption);
}

void ParseUrlGuid::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    const QJsonObject command{{QStringLiteral("type"), QStringLiteral("showParsePage")}};
    emit IPCClient::instance()->sDataReceived(cjson::json_to_string(command));
}
