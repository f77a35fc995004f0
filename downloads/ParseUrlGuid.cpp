/*
 * Lays out a card of fixed size with a picture and a caption, and turns a mouse press anywhere on
 * the tile into a command. The command is a small JSON text sent out through IPCClient's own
 * sDataReceived signal, so whoever listens there handles it like data that came in over the
 * channel. Nothing is returned, and the tile keeps no state.
 */
#include "downloads/ParseUrlGuid.h"

#include "core/IPCClient.h"
#include "core/cjson.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QJsonObject>
#include <QLabel>
#include <QSpacerItem>

namespace {

// The width is only the preferred size: the spacer grows with the spare room, which is how a pair
// of them centres what lies between.
QSpacerItem *horizontalSpacer(int width)
{
    return new QSpacerItem(width, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QSpacerItem *verticalSpacer(int height)
{
    return new QSpacerItem(20, height, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

} // namespace

ParseUrlGuid::ParseUrlGuid(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("parse_url_guidClass"));
    resize(747, 409);
    setMouseTracking(true);

    // The card sits in the middle of the tile, held there by spacers.
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("widget"));
    card->setFixedSize(480, 270);
    card->setCursor(Qt::PointingHandCursor);
    // The rules name the card, so the labels inside get neither the background nor the hover
    // border. An outer widget also called "widget" is unaffected, since a sheet reaches only its
    // own widget and the children.
    card->setStyleSheet(QStringLiteral("QWidget#widget{\nbackground:rgba(252, 249, 255, 1);\nborder-radius:20px;\n}\n\n"
                                       "QWidget:hover#widget{\n\tborder:1px solid rgb(189, 125, 255);\n}"));
    grid->addItem(verticalSpacer(52), 0, 1);
    grid->addItem(horizontalSpacer(116), 1, 0);
    // The card spans rows 1 and 2, so the left spacer in row 1 and the right one in row 2 both lie
    // beside it.
    grid->addWidget(card, 1, 1, 2, 1);
    grid->addItem(horizontalSpacer(115), 2, 2);
    grid->addItem(verticalSpacer(51), 3, 1);

    auto *inner = new QGridLayout(card);
    inner->setObjectName(QStringLiteral("gridLayout"));
    inner->setSpacing(6);
    inner->setVerticalSpacing(31);
    inner->setContentsMargins(11, 11, 11, 11);
    auto *picture = new QLabel(card);
    picture->setObjectName(QStringLiteral("label"));
    picture->setFixedSize(105, 101);
    picture->setPixmap(QPixmap(QStringLiteral(":/image/download_list_widget/parse_add.png")));
    picture->setScaledContents(true);
    // The translation context is spelled out and differs from the class name that tr() would use.
    // Changing the string would make the lookup miss entries filed under it.
    auto *caption = new QLabel(QCoreApplication::translate("parse_url_guidClass", "Click to paste URL(s)"), card);
    caption->setObjectName(QStringLiteral("label_2"));
    caption->setMinimumHeight(22);
    caption->setCursor(Qt::PointingHandCursor);
    caption->setStyleSheet(QStringLiteral("font-family: Poppins;\nfont-size: 16px;\nfont-weight: 460;\n\n"));
    caption->setAlignment(Qt::AlignCenter);
    inner->addItem(verticalSpacer(15), 0, 1);
    inner->addItem(horizontalSpacer(170), 1, 0);
    inner->addWidget(picture, 1, 1);
    inner->addItem(horizontalSpacer(169), 1, 2);
    // The caption spans all three columns, so it may be wider than the picture above it without
    // pushing the side spacers apart.
    inner->addWidget(caption, 2, 0, 1, 3);
    inner->addItem(verticalSpacer(15), 3, 1);
}

void ParseUrlGuid::mousePressEvent(QMouseEvent *event)
{
    // The card and its labels do not handle presses, so Qt passes those up to this widget too. The
    // event stays accepted, so the tile's parent does not receive it.
    Q_UNUSED(event)
    const QJsonObject command{{QStringLiteral("type"), QStringLiteral("showParsePage")}};
    emit IPCClient::instance()->sDataReceived(cjson::json_to_string(command));
}
