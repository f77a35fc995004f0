/*
 * Builds the panel for an empty list as a stack of two pages, a help page and a page with the
 * paste tile, and starts on the help page. The constructor leaves the help line without text or
 * target; initGoHome() or initGoDownloaded() supplies both through setLink() and records the
 * choice in m_goDownloaded. A language change reads that flag and runs the same function again.
 */
#include "downloads/NoFilesYet.h"

#include "downloads/ParseUrlGuid.h"
#include "mainwindow/Pages.h"
#include "widgets/StdLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const char kLinkColour[] = "rgba(28, 141, 252, 1)";
} // namespace

NoFilesYet::NoFilesYet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NoFilesYet"));
    resize(788, 519);
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    outer->addWidget(m_stackedWidget);

    auto *page = new QWidget(m_stackedWidget);
    page->setObjectName(QStringLiteral("page"));
    auto *column = new QVBoxLayout(page);
    column->setSpacing(2);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretches of 9 here and 10 at the end share out the spare height, so the content sits
    // slightly above the middle: of 190 spare pixels, 90 go above and 100 below.
    column->addStretch(9);
    auto *picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("label"));
    picture->setFixedSize(143, 131);
    picture->setStyleSheet(QStringLiteral("image: url(:/image/downloaded_noresultsfound.png);"));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    m_title = new QLabel(page);
    m_title->setObjectName(QStringLiteral("not_files_yet_label"));
    m_title->setMaximumHeight(20);
    m_title->setStyleSheet(QStringLiteral("font-size: 20px;\ncolor: #000000;"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    m_toOtherPageLabel = new StdLabel(page);
    m_toOtherPageLabel->setObjectName(QStringLiteral("toOtherPageLabel"));
    // Equal minimum and maximum widths fix the line at 520 pixels. Only a minimum is set for the
    // height, so a longer translation can wrap onto more lines.
    m_toOtherPageLabel->setMinimumSize(520, 30);
    m_toOtherPageLabel->setMaximumWidth(520);
    m_toOtherPageLabel->setCursor(Qt::PointingHandCursor);
    m_toOtherPageLabel->setStyleSheet(QStringLiteral("font-size: 14px;\ncolor: #000000;"));
    m_toOtherPageLabel->setAlignment(Qt::AlignCenter);
    m_toOtherPageLabel->setWordWrap(true);
    column->addWidget(m_toOtherPageLabel, 0, Qt::AlignHCenter);
    column->addStretch(10);
    m_stackedWidget->addWidget(page);

    auto *guidPage = new QWidget(m_stackedWidget);
    guidPage->setObjectName(QStringLiteral("guidPage"));
    auto *guidLayout = new QHBoxLayout(guidPage);
    guidLayout->setSpacing(0);
    guidLayout->setContentsMargins(2, 98, 0, 0);
    auto *tile = new ParseUrlGuid(guidPage);
    tile->setObjectName(QStringLiteral("widget"));
    guidLayout->addWidget(tile);
    m_stackedWidget->addWidget(guidPage);
    m_stackedWidget->setCurrentIndex(0);

    m_title->setText(tr("No files yet"));
}

void NoFilesYet::initGoHome()
{
    m_goDownloaded = false;
    // The %1 is filled in by setLink(), so a translation has to keep it or the link loses its
    // colour. The lambda captures nothing, which is what lets it pass as the plain function
    // pointer setLink() takes. It joins signal to signal, so a click is passed on by Pages without
    // a slot in between.
    setLink(tr("<html><head/><body><p>Please try to search keywords or paste URL from <span style=\"text-decoration: "
               "underline; color:%1;\">Home</span> to download files.</p></body></html>"),
            [](StdLabel *label) { QObject::connect(label, &StdLabel::sClicked, Pages::Instance(), &Pages::sGotoHome); });
}

void NoFilesYet::initGoDownloaded()
{
    // Recorded for onLanguageChangedNotify(), which has no other way to tell which variant is on
    // show.
    m_goDownloaded = true;
    setLink(tr("<html><head/><body><p style=\"font-family: 'Poppins', 'Microsoft YaHei'; font-size: 14px;\">If you "
               "can't find the downloaded file, you can check on <span style=\"text-decoration: underline; color:%1; "
               "font-family: 'Poppins', 'Microsoft YaHei'; font-size: 16px;\">Downloaded</span>.</p></body></html>"),
            [](StdLabel *label) {
                QObject::connect(label, &StdLabel::sClicked, Pages::Instance(), &Pages::sGotoDownloaded);
            });
}

void NoFilesYet::setLink(const QString &text, void (*connectTo)(StdLabel *))
{
    // One variant at a time: whatever the label led to before is dropped,
    // so repeated calls never stack connections.
    disconnect(m_toOtherPageLabel, &StdLabel::sClicked, nullptr, nullptr);
    // The text arrives already translated, and only the colour is put in here: "color:%1" becomes
    // "color:rgba(28, 141, 252, 1)".
    m_toOtherPageLabel->setText(text.arg(QString::fromLatin1(kLinkColour)));
    connectTo(m_toOtherPageLabel);
}

void NoFilesYet::onLanguageChangedNotify()
{
    m_title->setText(tr("No files yet"));
    // The whole variant is set again because its text is translated inside the init function;
    // setLink() replaces the connection, so switching languages many times still leaves one. If
    // the owner has chosen no variant yet, the flag is false and the home variant appears.
    if (m_goDownloaded)
        initGoDownloaded();
    else
        initGoHome();
}
