#pragma once

#include <QObject>
#include <QRunnable>

// Runs the download model's import of an older application's store on a
// thread of the model's import pool. One-shot: the pool deletes the task
// after its run, so every import needs a new task.
class OldStoreDataImportRun : public QObject, public QRunnable
{
    Q_OBJECT

public:
    explicit OldStoreDataImportRun(QObject *parent = nullptr);

    // On the pool's thread. The model must exist already: it is made in the
    // GUI thread, never here.
    void run() override;
};
