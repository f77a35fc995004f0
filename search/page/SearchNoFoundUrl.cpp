#include "search/page/SearchNoFoundUrl.h"

#include "mainwindow/Pages.h"
#include "widgets/StdLabel.h"

#include <QEvent>
#include <QLabel>

SearchNoFoundUrl::SearchNoFoundUrl(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchNoFoundUrl"));
    setWindowTitle(QStringLiteral("SearchNoFoundUrl"));
    m_ui.setupUi(this, 40);
    updateUI();
    onLanguageChangedNotify();
    connect(m_ui.contact, &StdLabel::sClicked, this, &SearchNoFoundUrl::onContactUsClicked);
}

void SearchNoFoundUrl::setType(const QString &type)
{
    m_type = type;
    updateUI();
}

void SearchNoFoundUrl::updateUI()
{
    if (m_type == QLatin1String("yt_channel_videos") || m_type == QLatin1String("yt_channel_shorts")
        || m_type == QLatin1String("yt_channel_streams")) {
        m_ui.headline->setText(tr("This channel has no videos."));
        m_ui.contact->hide();
    } else if (m_type == QLatin1String("tiktok_account_videos")) {
        m_ui.headline->setText(tr("This user has not published any videos."));
        m_ui.contact->hide();
    } else if (m_type == QLatin1String("tiktok_account_liked")) {
        m_ui.headline->setText(tr("This user's liked videos are private or empty."));
    } else if (m_type == QLatin1String("tiktok_account_favorites")) {
        m_ui.headline->setText(tr("This user's favorites are empty."));
    } else {
        m_ui.headline->setText(tr("No results found"));
    }
}

void SearchNoFoundUrl::showLabelContact(bool show)
{
    m_ui.contact->setVisible(show);
}

void SearchNoFoundUrl::setContact(const QString &text)
{
    m_ui.headline->setText(text);
}

void SearchNoFoundUrl::onLanguageChangedNotify()
{
    m_ui.contact->setText(
        tr("<html><head/><body><p>You've entered an invalid URL or the site is not supported. <br/>Please enter "
           "some words to try again or <span style=\"color: %1;\">contact us &gt;</span></p></body></html>")
            .arg(QLatin1String(kSearchNoFoundAccent)));
}

void SearchNoFoundUrl::onContactUsClicked()
{
    Pages::Instance()->gotoHelp();
}

void SearchNoFoundUrl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        updateUI();
    QWidget::changeEvent(event);
}
