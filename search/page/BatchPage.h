#pragma once

#include <QFrame>
#include <QJsonArray>
#include <QString>

class BatchMidWd;
class BatchTitleWd;
class QListView;
class QStandardItemModel;
class QWidget;

// A page for choosing which results of a search to download as one batch:
// the batch toolbar, the select-all bar with its counter and one row per
// hit (BatchListItemWd, or BatchListInsItemWd for posts). "Download" in the
// toolbar turns the checked rows into one batch request for the download
// model (DataManage::batchDownload). The caller fills the page and decides
// what its sClose() means. GUI thread.
class BatchPage : public QFrame
{
    Q_OBJECT
public:
    explicit BatchPage(QWidget *parent = nullptr);

    // Post rows (and the posts' kind rule on download) for the next setData
    // and onDownload.
    void setIsInstagram(bool instagram);
    // Replaces the rows with one per search hit, all unchecked. A null
    // pointer counts as no hits.
    void setData(QJsonArray *items);
    void setIsAudioExists(bool) {}
    void setIsVideoExists(bool) {}

    int rowCount() const;
    // The row widget at `row` (a BatchListItemWd or a BatchListInsItemWd),
    // or null.
    QWidget *rowWidget(int row) const;

signals:
    void sClose();

public slots:
    // `type` 1 asks for audio, 3 for video; in post mode every row's own
    // type number decides. Rows of another kind, and rows without a link,
    // are left out; nothing is handed over when no row is left.
    void onDownload(int type, QString quality, QString path);
    void onAllBtnToggled(bool bToggled);
    void onBatchItemChecked(bool bToggled);

private:
    void setupForm();
    bool rowChecked(int row) const;
    void setRowChecked(int row, bool checked);
    int checkedCount() const;

    bool m_isInstagram = false;
    QStandardItemModel *m_model = nullptr;

    BatchTitleWd *batchTitleFrame = nullptr;
    BatchMidWd *batchMidFrame = nullptr;
    QListView *batchListView = nullptr;
};
