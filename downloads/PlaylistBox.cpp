/*
 * Builds the box that asks, for a clip link that belongs to a playlist, whether the whole list or
 * the clip alone is wanted. The constructor lays out the form and ties the buttons to the dialog's
 * result, so the answer reaches the opener as accepted (playlist) or rejected (clip), with no
 * signal or getter of its own. setUrl then picks one of two forms: a single link shown above the
 * question, or a general question about several links. The full link is kept apart from its
 * shortened display, so a click opens the real address.
 */
#include "downloads/PlaylistBox.h"

#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "widgets/StdLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// %1 is the normal background and %2 the one under the mouse; both are filled in when the buttons
// are made.
const char kButtonStyle[] = "QPushButton { background: %1; border-radius: 8px; font-size: 16px; font-weight: 400; "
                            "color: #FFFFFF; padding: 0 15px; }QPushButton:hover { background: %2; }";
} // namespace

PlaylistBox::PlaylistBox(QWidget *parent)
    : BaseDialog(parent, true)
{
    setWindowFlags(windowFlags() | Qt::WindowFlags(9));
    showCaption(false);
    enableCaptionCanMove(true);
    // More than the frame's 196 maximum height, so the caption height spans the whole box rather
    // than a strip at its top.
    setCaptionHeight(500);
    // The sheet below selects the frame by object name; with an empty name its "QFrame#" selector
    // would have nothing to match.
    if (baseMainFrame->objectName().isEmpty())
        baseMainFrame->setObjectName(QStringLiteral("PlaylistBox"));
    baseMainFrame->setFixedWidth(552);
    baseMainFrame->setMaximumHeight(196);
    baseMainFrame->resize(552, 196);
    // The grey card. The content frame keeps the dialog's name, which the
    // dialog's own sheet paints white: this sheet, on the frame itself,
    // takes precedence.
    baseMainFrame->setStyleSheet(QStringLiteral("QFrame#%1\n{\nbackground: #FAFAFA;\n}\n")
                                     .arg(baseMainFrame->objectName()));

    auto *layout = new QVBoxLayout(baseMainFrame);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // At the full height of 196, the strip (20), the buttons (40), the bottom margin (11) and two
    // gaps of 20 leave 85 for the message block.
    layout->setSpacing(20);
    layout->setContentsMargins(0, 0, 0, 11);

    // The empty top strip.
    auto *strip = new QWidget(baseMainFrame);
    strip->setObjectName(QStringLiteral("widget"));
    strip->setMaximumHeight(20);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setObjectName(QStringLiteral("horizontalLayout"));
    stripLayout->setSpacing(6);
    stripLayout->setContentsMargins(21, 0, 15, 0);
    layout->addWidget(strip);

    auto *messageBlock = new QWidget(baseMainFrame);
    messageBlock->setObjectName(QStringLiteral("widget_2"));
    auto *message = new QHBoxLayout(messageBlock);
    message->setObjectName(QStringLiteral("horizontalLayout_3"));
    message->setSpacing(24);
    message->setContentsMargins(29, 0, 32, 0);
    auto *icon = new QLabel(messageBlock);
    icon->setObjectName(QStringLiteral("msg_ico"));
    icon->setFixedSize(47, 47);
    icon->setPixmap(QPixmap(QStringLiteral(":/image/std_msg_ask.png")));
    icon->setScaledContents(true);
    message->addWidget(icon, 0, Qt::AlignTop);
    auto *textBlock = new QWidget(messageBlock);
    textBlock->setObjectName(QStringLiteral("widget_3"));
    auto *texts = new QVBoxLayout(textBlock);
    texts->setObjectName(QStringLiteral("verticalLayout_2"));
    texts->setSpacing(6);
    texts->setContentsMargins(0, 0, 0, 0);
    m_urlText = new StdLabel(textBlock);
    m_urlText->setObjectName(QStringLiteral("urlText"));
    m_urlText->setStyleSheet(QStringLiteral("font-size: 14px;\nfont-family: \"Open Sans\";\nfont-weight: 400;\n"
                                            "color: #0060F0;\ntext-decoration: underline;"));
    m_urlText->setWordWrap(false);
    m_urlText->setCursor(Qt::PointingHandCursor);
    // Stays hidden until setUrl supplies a link, so an unset dialog shows the question alone.
    m_urlText->hide();
    m_msgText = new QLabel(tr("This video is a part of a playlist. Would you like to show the whole playlist or only "
                              "the clip?"),
                           textBlock);
    m_msgText->setObjectName(QStringLiteral("msgText"));
    m_msgText->setMinimumHeight(40);
    m_msgText->setWordWrap(true);
    m_msgText->setStyleSheet(QStringLiteral("font-size: 14px;\nfont-weight: 400;\ncolor: #000000;"));
    texts->addWidget(m_urlText);
    texts->addWidget(m_msgText);
    message->addWidget(textBlock, 1);
    layout->addWidget(messageBlock);

    // The button frame.
    auto *buttonFrame = new QFrame(baseMainFrame);
    buttonFrame->setObjectName(QStringLiteral("frame"));
    buttonFrame->setStyleSheet(QStringLiteral("border: 0;"));
    buttonFrame->setFrameShape(QFrame::StyledPanel);
    buttonFrame->setFrameShadow(QFrame::Raised);
    auto *buttons = new QHBoxLayout(buttonFrame);
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttons->setSpacing(16);
    buttons->setContentsMargins(0, 0, 32, 0);
    auto *gap = new QLabel(buttonFrame);
    gap->setObjectName(QStringLiteral("label"));
    // The empty label takes all the stretch, which pushes both buttons to the right edge.
    buttons->addWidget(gap, 1);
    m_showPlaylistBtn = new QPushButton(tr("Download Playlist"), buttonFrame);
    m_showPlaylistBtn->setObjectName(QStringLiteral("showPlaylistBtn"));
    m_showClipBtn = new QPushButton(tr("Download Clip"), buttonFrame);
    m_showClipBtn->setObjectName(QStringLiteral("showClipBtn"));
    m_showClipBtn->setMaximumWidth(185);
    for (QPushButton *button : {m_showPlaylistBtn, m_showClipBtn}) {
        button->setFixedHeight(40);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(button->styleSheet()
                              + QString::fromLatin1(kButtonStyle)
                                    .arg(QStringLiteral("rgba(28, 141, 252, 1)"),
                                         QStringLiteral("rgba(28, 141, 252, 0.7)")));
        buttons->addWidget(button);
    }
    layout->addWidget(buttonFrame);

    useFrameSize();
    setBorderRadius(16);
    centerWindow(false);
    setWindowModality(Qt::WindowModal);

    connect(m_showPlaylistBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Rejecting means "clip only", so an opener that checks just the result code treats every
    // other way of rejecting the dialog as that answer too.
    connect(m_showClipBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_urlText, &StdLabel::sClicked, this, &PlaylistBox::onUrlTextClicked);
}

// An empty `url` means the question covers several links: the wording changes to the plural and
// the link line is hidden.
void PlaylistBox::setUrl(const QString &url)
{
    if (url.isEmpty()) {
        m_msgText->setText(tr("Some links are individual videos within a playlist. Would yould you like to download "
                              "the whole playlist or only the clip?"));
    } else {
        m_url = url;
        // 420 is the width left for text: 552 less the margins 29 and 32, the icon's 47 and the
        // gap of 24. Wrapping is off, so a longer link must be shortened to fit.
        m_urlText->setText(format_middle_elide_text(url, m_urlText->font(), 420));
    }
    m_urlText->setVisible(!url.isEmpty());
}

void PlaylistBox::onUrlTextClicked()
{
    // Uses the stored link, since the label may hold only a shortened form that would not open.
    if (!m_url.isEmpty())
        open_url(m_url);
}
