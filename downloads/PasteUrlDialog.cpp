#include "downloads/PasteUrlDialog.h"

#include "core/Config.h"
#include "widgets/StdCheckIconButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

bool PasteUrlDialog::_bOpen = false;

PasteUrlDialog::PasteUrlDialog(QWidget *parent)
    : BaseDialog(parent, true)
{
    _bOpen = true;
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(596);
    setCaptionText(tr("Parse URL"));
    if (baseMainFrame->objectName().isEmpty())
        baseMainFrame->setObjectName(QStringLiteral("PasteUrlDialog"));
    baseMainFrame->setMinimumSize(660, 596);
    baseMainFrame->setStyleSheet(QStringLiteral("QFrame#baseMainFrame{ background: #FFFFFF;}"));

    auto *layout = new QVBoxLayout(baseMainFrame);
    layout->setSpacing(0);
    layout->setContentsMargins(30, 24, 30, 0);
    auto *tips = new QLabel(tr("Paste the URL to Download"), baseMainFrame);
    tips->setObjectName(QStringLiteral("parseTipsLabel"));
    tips->setAlignment(Qt::AlignCenter);
    layout->addWidget(tips);
    layout->addSpacing(16);

    m_urlEdit = new QTextEdit(baseMainFrame);
    m_urlEdit->setObjectName(QStringLiteral("parseUrlTextEdit"));
    m_urlEdit->setAcceptRichText(false);
    m_urlEdit->setMinimumSize(600, 130);
    m_urlEdit->setMaximumHeight(130);
    m_urlEdit->setPlaceholderText(tr("Paste URLs one per line. And press Enter to add more URLs."));
    layout->addWidget(m_urlEdit);
    layout->addStretch(1);

    auto *autoRow = new QHBoxLayout;
    autoRow->setSpacing(10);
    m_autoCheck = new StdCheckIconButton(baseMainFrame);
    m_autoCheck->setObjectName(QStringLiteral("parseAutoCheck"));
    m_autoCheck->setCheckable(true);
    m_autoCheck->setFixedSize(16, 16);
    m_autoCheckLabel = new QLabel(tr("Auto-detect URL on clipboard  "), baseMainFrame);
    m_autoCheckLabel->setObjectName(QStringLiteral("parseAutoCheckLabel"));
    autoRow->addWidget(m_autoCheck);
    autoRow->addWidget(m_autoCheckLabel);
    autoRow->addStretch(1);
    layout->addLayout(autoRow);
    layout->addSpacing(24);

    m_closeBtn = new QPushButton(baseMainFrame);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setFixedSize(24, 24);
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_closeBtn->setStyleSheet(QStringLiteral("image: url(:/image/paste_url/close.png);\nborder: 0;"));
    m_closeBtn->move(22, 20);

    useFrameSize();
    setBorderRadius(8);
    centerWindow(false);

    m_autoCheck->setChecked(!Config::Instance()->getPasteUrlNoAutoClipboard());
    connect(m_autoCheck, &QPushButton::toggled, this, &PasteUrlDialog::onParseAutoCheckToggled);
    connect(m_closeBtn, &QPushButton::clicked, this, &PasteUrlDialog::onClose);
}

PasteUrlDialog::~PasteUrlDialog()
{
    _bOpen = false;
}

void PasteUrlDialog::setUrls(const QString &text)
{
    m_urlEdit->setPlainText(text);
}

QString PasteUrlDialog::urls() const
{
    return m_urlEdit->toPlainText();
}

void PasteUrlDialog::setAnimationStartPos(const QPoint &pos)
{
    m_animationStartPos = pos;
}

void PasteUrlDialog::onParseAutoCheckToggled(bool flag)
{
    Config::Instance()->setPasteUrlNoAutoClipboard(!flag);
}

void PasteUrlDialog::onClose()
{
    reject();
}
