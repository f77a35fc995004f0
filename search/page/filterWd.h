#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>

class filterItemBtn;

// The panel of the site's own result filters: eleven chips whose states and
// URLs come from the "fit" data of the last first-page search response.
// Clicking a chip hides the panel and repeats the search with the chip's
// URL. The panel hides when it loses the focus or the pointer leaves it; it
// is built anew each time it opens. GUI thread.
class filterWd : public QWidget
{
    Q_OBJECT
public:
    explicit filterWd(QWidget *parent = nullptr);

    // Sets the chips from the text of a search response; text that is not a
    // JSON object with data.fit changes nothing.
    void updateConfig(const QString &response);
    // Applies one "fit" element to the first chip with exactly its label.
    void setFilterBtnState(const QJsonObject &item);

    QList<filterItemBtn *> chips() const { return m_chips; }

public slots:
    void onFilterClicked(QString strFilter);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QList<filterItemBtn *> m_chips;
};
