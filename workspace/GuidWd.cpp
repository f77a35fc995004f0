/*
 * Presents the buttons and links for adding files and getting help, and passes clicks and drops on
 * as signals. Hovering the widget restyles its line. An event filter on the two help labels makes
 * them light up together, as one link.
 */
#include "workspace/GuidWd.h"
#include "ui_GuidWd.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {
const char *const kLineStyle = "background:rgba(239, 239, 239, 1)";
const char *const kLineHoverStyle = "background:rgba(200, 200, 200, 0.3)";
const char *const kArrow = ":/image/tagsmith/right_arrow.png";
const char *const kArrowHover = ":/image/tagsmith/right_arrow_h.png";
} // namespace

GuidWd::GuidWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::guid_wdClass)
{
    ui->setupUi(this);
    setAcceptDrops(true);
    connect(ui->addFiles, &QPushButton::clicked, this, &GuidWd::sAddFiles);
    connect(ui->how_use_btn, &StdLabel::sClicked, this, &GuidWd::sShowHowToUse);
    connect(ui->how_use_btn_2, &StdLabel::sClicked, this, &GuidWd::sShowHowToUse);
    m_linkStyle = ui->how_use_btn->styleSheet();
    // The hover style is the label's own style with this one colour swapped. If the style sheet
    // lacks that exact text, both styles are equal and hovering changes no colour.
    m_linkHoverStyle = QString(m_linkStyle).replace(QStringLiteral("color: #B21C8DFC;"), QStringLiteral("color: #1C8DFC;"));
    ui->how_use_btn->installEventFilter(this);
    ui->how_use_btn_2->installEventFilter(this);
}

GuidWd::~GuidWd()
{
    delete ui;
}

void GuidWd::enterEvent(QEvent *event)
{
    ui->line->setStyleSheet(QLatin1String(kLineHoverStyle));
    QWidget::enterEvent(event);
}

void GuidWd::leaveEvent(QEvent *event)
{
    ui->line->setStyleSheet(QLatin1String(kLineStyle));
    QWidget::leaveEvent(event);
}

void GuidWd::dragEnterEvent(QDragEnterEvent *event)
{
    // Any URL is welcome here; the workspace expands folders and keeps the
    // audio files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void GuidWd::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void GuidWd::dropEvent(QDropEvent *event)
{
    // The event is handed on as it came, and it is valid only during this call, so receivers must
    // use it directly, not through a queued connection.
    emit sFileDropped(event);
}

bool GuidWd::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->how_use_btn || watched == ui->how_use_btn_2) {
        switch (event->type()) {
        case QEvent::Enter:
            showLinkHovered(true);
            break;
        case QEvent::Leave:
        // A press ends the highlight too, and it returns only when the pointer enters a label
        // again.
        case QEvent::MouseButtonPress:
            showLinkHovered(false);
            break;
        default:
            break;
        }
    }
    // Watched events are not consumed, so the labels still get their presses and can report
    // clicks.
    return QWidget::eventFilter(watched, event);
}

void GuidWd::showLinkHovered(bool hovered)
{
    // Whichever label is hovered, the first changes its text colour and the second its arrow
    // picture.
    ui->how_use_btn->setStyleSheet(hovered ? m_linkHoverStyle : m_linkStyle);
    ui->how_use_btn_2->setPixmap(QPixmap(QLatin1String(hovered ? kArrowHover : kArrow)));
}
