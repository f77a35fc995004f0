#include "search/page/SearchNoFound.h"

#include "mainwindow/Pages.h"
#include "widgets/StdLabel.h"

#include <QEvent>
#include <QLabel>

SearchNoFound::SearchNoFound(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchNoFound"));
    setWindowTitle(QStringLiteral("SearchNoFound"));
    m_ui.setupUi(this, 18);
    onLanguageChangedNotify();
    connect(m_ui.contact, &StdLabel::sClicked, this, &SearchNoFound::onContactUsClicked);
}

void SearchNoFound::onLanguageChangedNotify()
{
    m_ui.headline->setText(tr("No results found"));
    m_ui.contact->setText(tr("<html><head/><body><p>Please try different keywords or <span style=\"color: "
                             "%1;\">contact us &gt;</span></p></body></html>")
                              .arg(QLatin1String(kSearchNoFoundAccent)));
}

void SearchNoFound::onContactUsClicked()
{
    Pages::Instance()->gotoHelp();
}

void SearchNoFound::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        m_ui.headline->setText(tr("No results found"));
    QWidget::changeEvent(event);
}
