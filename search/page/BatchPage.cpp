/*
 * Lets the user pick search results and hands the picked ones over as one batch. setData() turns
 * each hit into a model item with a row widget on top; the model only supplies places and heights,
 * and the check states live in the row widgets. Row signals lead to a recount that updates the
 * select-all bar, and the bar's signal sets all rows in turn. A download reads the rows afresh,
 * builds one JSON item per usable row and passes the array to DataManage. setIsInstagram() has to
 * be called before setData(), which picks the row class by it.
 */
#include "search/page/BatchPage.h"

#include "engine/DataManage.h"
#include "search/items/ResultRowDownload.h"
#include "search/page/BatchListInsItemWd.h"
#include "search/page/BatchListItemWd.h"
#include "search/page/BatchMidWd.h"
#include "search/page/BatchTitleWd.h"

#include <QDebug>
#include <QJsonObject>
#include <QListView>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

const int kTitleHeight = 165;
const int kMidHeight = 40;
// The list's style sheet in setupForm() repeats this height as "78px"; change both together.
const int kRowHeight = 78;

// What a download item takes from a row of either kind.
struct RowValues
{
    bool checked = false;
    QString title;
    QString duration;
    QString thumbnail;
    QString url;
    int kind = 0;
};

// Copies the values of either row class into one struct, so onDownload() needs no cases of its
// own. Returns false, with the values untouched, for a null widget or another class, as
// qobject_cast gives null for both.
bool readRow(QWidget *widget, int toolbarType, RowValues *values)
{
    if (auto *row = qobject_cast<BatchListItemWd *>(widget)) {
        values->checked = row->isCheckedBox();
        values->title = row->title();
        values->duration = row->duration();
        values->thumbnail = row->thumbnail();
        values->url = row->url();
        // An ordinary row's own bit is ignored: the same result can be fetched as audio or video,
        // as chosen in the toolbar.
        values->kind = toolbarType;
        return true;
    }
    if (auto *row = qobject_cast<BatchListInsItemWd *>(widget)) {
        // A post's own type decides; a photo downloads its media link.
        values->checked = row->isCheckedBox();
        values->title = row->title();
        values->duration = row->duration();
        values->thumbnail = row->thumbnail();
        values->kind = row->bit();
        // A photo whose hit was not parsed has no media link, so its url is empty here and
        // onDownload() leaves it out. A video passes the link of the post itself.
        values->url = values->kind == BatchListInsItemWd::kPhotoBit ? row->downloadUrl() : row->url();
        return true;
    }
    return false;
}

// Gives an empty string when the key is missing or its value is not a string, so a number stored
// as a JSON number also comes out empty.
QString hitText(const QJsonObject &hit, const char *key)
{
    return hit.value(QLatin1String(key)).toString();
}

} // namespace

BatchPage::BatchPage(QWidget *parent)
    : QFrame(parent)
{
    // Creates the child widgets, so it must run before the model and the connections that use
    // them.
    setupForm();
    m_model = new QStandardItemModel(this);
    batchListView->setModel(m_model);
    connect(batchTitleFrame, &BatchTitleWd::sClose, this, &BatchPage::sClose);
    connect(batchTitleFrame, &BatchTitleWd::sDownload, this, &BatchPage::onDownload);
    connect(batchMidFrame, &BatchMidWd::sAllToggled, this, &BatchPage::onAllBtnToggled);
}

void BatchPage::setupForm()
{
    setObjectName(QStringLiteral("BatchPage"));
    resize(664, 509);
    setStyleSheet(QStringLiteral("QFrame#BatchPage { background: #FFF; }"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    batchTitleFrame = new BatchTitleWd(this);
    batchTitleFrame->setObjectName(QStringLiteral("batchTitleFrame"));
    batchTitleFrame->setFixedHeight(kTitleHeight);
    verticalLayout->addWidget(batchTitleFrame);

    batchMidFrame = new BatchMidWd(this);
    batchMidFrame->setObjectName(QStringLiteral("batchMidFrame"));
    batchMidFrame->setFixedHeight(kMidHeight);
    batchMidFrame->setFrameShape(QFrame::NoFrame);
    batchMidFrame->setFrameShadow(QFrame::Raised);
    verticalLayout->addWidget(batchMidFrame);

    batchListView = new QListView(this);
    batchListView->setObjectName(QStringLiteral("batchListView"));
    batchListView->setFrameShape(QFrame::NoFrame);
    batchListView->setStyleSheet(QStringLiteral("QListView#batchListView { border: none; }"
                                                "QListView#batchListView::item { height: 78px; }"
                                                "QListView#batchListView::item:hover { background: #f5f5f7; }"));
    verticalLayout->addWidget(batchListView);
}

void BatchPage::setIsInstagram(bool instagram)
{
    m_isInstagram = instagram;
}

int BatchPage::rowCount() const
{
    return m_model->rowCount();
}

QWidget *BatchPage::rowWidget(int row) const
{
    // Checked first so that callers may pass a row that does not exist and get null.
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    return batchListView->indexWidget(m_model->index(row, 0));
}

// Works in two passes: first an item for each hit, then a widget for each item, since
// setIndexWidget() needs an index that is already in the model. Rows follow the order of the hits,
// and a hit that is not an object still gets a row, with empty texts.
void BatchPage::setData(QJsonArray *items)
{
    // 1.-2.
    batchListView->hide();
    // Resets the model, and with it the view lets go of the previous row widgets and their check
    // states.
    m_model->clear();
    const QJsonArray hits = items ? *items : QJsonArray();
    for (int i = 0; i < hits.size(); ++i) {
        auto *item = new QStandardItem;
        // The width of 0 is no limit; only the height matters in this vertical list.
        item->setSizeHint(QSize(0, kRowHeight));
        m_model->appendRow(item);
    }

    // 3.-6.
    for (int i = 0; i < hits.size(); ++i) {
        const QJsonObject hit = hits.at(i).toObject();
        const QString title = hitText(hit, "title");
        const QString publishedAt = hitText(hit, "publishedAt");
        const QString thumbnail = hitText(hit, "thumbnail");
        const QString url = hitText(hit, "url");
        const QString duration = hitText(hit, "duration");
        const int bit = hit.value(QLatin1String("bit")).toInt(0);

        QWidget *rowWidget = nullptr;
        if (m_isInstagram) {
            const bool parsed = hit.value(QLatin1String("isParsed")).toBool(false);
            auto *row = new BatchListInsItemWd(this);
            row->setTitle(title);
            row->setViewLabel(publishedAt);
            row->setDuration(duration);
            row->setThumbnail(thumbnail);
            row->setUrl(url);
            row->setBit(bit);
            if (parsed) {
                const QJsonObject info = hit.value(QLatin1String("download_info")).toObject();
                // The bit selects the list to read: 2 takes "videos", 4 takes "images". With
                // another number, or when the hit is not parsed, the download link stays empty.
                if (bit == 2)
                    row->setDownloadInfo(info.value(QLatin1String("videos")).toArray());
                else if (bit == BatchListInsItemWd::kPhotoBit)
                    row->setDownloadInfo(info.value(QLatin1String("images")).toArray());
            }
            connect(row, &BatchListInsItemWd::sBatchItemChecked, this, &BatchPage::onBatchItemChecked);
            rowWidget = row;
        } else {
            const QString viewCount = hitText(hit, "viewCount");
            auto *row = new BatchListItemWd(this);
            row->setTitle(title);
            // A view count of "104M" and a date of "2 years ago" give "104M views - 2 years ago".
            // The spaces inside the translated part separate it from its neighbours.
            row->setViewLabel(viewCount + tr(" views - ") + publishedAt);
            row->setDuration(duration);
            row->setThumbnail(thumbnail);
            row->setUrl(url);
            row->setBit(bit);
            connect(row, &BatchListItemWd::sBatchItemChecked, this, &BatchPage::onBatchItemChecked);
            rowWidget = row;
        }
        // The view takes over ownership of the widget here; the page was its parent only until
        // now.
        batchListView->setIndexWidget(m_model->index(i, 0), rowWidget);
    }

    // 7. New rows start unchecked, and so does the select-all button.
    batchListView->show();
    batchMidFrame->setAllChecked(false);
    // The counter is set directly because creating the rows emits no check signal: 12 hits show
    // "(0/12)".
    batchMidFrame->setNumber(0, hits.size());
}

// Asks the widget itself, so there is no second record of the selection to keep in step. A missing
// row counts as unchecked.
bool BatchPage::rowChecked(int row) const
{
    QWidget *widget = rowWidget(row);
    if (auto *plain = qobject_cast<BatchListItemWd *>(widget))
        return plain->isCheckedBox();
    if (auto *post = qobject_cast<BatchListInsItemWd *>(widget))
        return post->isCheckedBox();
    return false;
}

void BatchPage::setRowChecked(int row, bool checked)
{
    QWidget *widget = rowWidget(row);
    if (!widget)
        return;
    // Select-all sets the counter once for all rows.
    const QSignalBlocker blocker(widget);
    if (auto *plain = qobject_cast<BatchListItemWd *>(widget))
        plain->setCheckbox(checked);
    else if (auto *post = qobject_cast<BatchListInsItemWd *>(widget))
        post->setCheckbox(checked);
}

int BatchPage::checkedCount() const
{
    int count = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (rowChecked(row))
            ++count;
    return count;
}

// Runs only for a toggle by the user, as setAllChecked() is silent. The rows are silent too, so
// the counter is set here: with 12 rows, "(12/12)" or "(0/12)".
void BatchPage::onAllBtnToggled(bool bToggled)
{
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row)
        setRowChecked(row, bToggled);
    batchMidFrame->setNumber(bToggled ? rows : 0, rows);
}

// The row has already changed when its signal arrives, so the count includes it. With five rows,
// checking the last open one gives "(5/5)" and sets the select-all box; unchecking one gives
// "(4/5)" and clears it.
void BatchPage::onBatchItemChecked(bool bToggled)
{
    const int rows = m_model->rowCount();
    const int checked = checkedCount();
    if (bToggled && checked == rows) {
        batchMidFrame->setAllChecked(true);
        batchMidFrame->setNumber(rows, rows);
        return;
    }
    batchMidFrame->setAllChecked(false);
    batchMidFrame->setNumber(checked, rows);
}

// Collects the checked rows in list order. With three rows checked, one of them a photo without a
// media link, the batch holds two items. A row that is left out does not stop the others.
void BatchPage::onDownload(int type, QString quality, QString path)
{
    QJsonArray checkedItems;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        RowValues values;
        // Unchecked rows are the normal case and are skipped without a log line, unlike the two
        // cases below.
        if (!readRow(rowWidget(row), type, &values) || !values.checked)
            continue;
        // Type and extension belong to this row alone.
        QJsonObject item;
        if (!ResultRowDownload::batchItem(values.kind, values.title, values.url, quality, path, values.duration,
                                          values.thumbnail, &item)) {
            qDebug() << "[BatchPage::onDownload] row" << row << "left out: unknown kind" << values.kind;
            continue;
        }
        if (values.url.isEmpty()) {
            qDebug() << "[BatchPage::onDownload] row" << row << "left out: no link";
            continue;
        }
        checkedItems.append(item);
    }
    // Nothing to download: no request, and no ball announcing one.
    if (checkedItems.isEmpty()) {
        qDebug() << "[BatchPage::onDownload] nothing checked";
        return;
    }
    // The whole array travels under the single key "url", although its elements are full items and
    // not plain links.
    DataManage::Instance()->batchDownload(QJsonObject{{QStringLiteral("url"), checkedItems}}, true);
}
