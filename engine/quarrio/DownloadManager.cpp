/*
 * Runs downloads on two lanes of worker threads, each lane with its own queue and limit. One mutex
 * guards the task table, the task states and the set of side file names in use. start() and
 * resume() queue a task; a worker runs one attempt and turns its outcome into the next state.
 * Requests against a running task set an abort reason and leave the state change to the worker.
 * Reports are queued on the task's strand under the mutex but delivered after it is released.
 */
#include "engine/quarrio/DownloadManager.h"

#include "engine/quarrio/CallbackTable.h"
#include "engine/quarrio/JobPool.h"

#include <algorithm>

namespace quarrio {

namespace {
const int kDefaultMediaLimit = 3;
const int kPlainLimit = 8;
const int kMaxLimit = 64;
}

DownloadManager::DownloadManager(const CallbackTable &callbacks, JobPool &jobs, const MediaHeaders &headers,
                                 SettingsSource settings)
    : m_callbacks(callbacks)
    , m_jobs(jobs)
    , m_headers(headers)
    , m_settings(std::move(settings))
{
    m_media.limit = kDefaultMediaLimit;
    m_plain.limit = kPlainLimit;
}

DownloadManager::~DownloadManager()
{
    // The workers run work() on this object, so they must be joined before its members go away.
    terminate();
}

int DownloadManager::start(const IdSource &newId, const std::string &url, const std::string &path, int kinds,
                           int quality, const std::string &extra)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An id is handed out even after terminate(), though nothing is queued for it then.
    const int id = newId();
    if (m_terminated)
        return id;
    auto task = std::make_shared<DownloadTask>(id, url, path, kinds, quality, extra, m_callbacks, m_headers);
    // A failed download of the same links into the same targets hands its
    // partial side files over and leaves the table: its id is done with.
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        const std::shared_ptr<DownloadTask> &old = it->second;
        if (old->state != DownloadTask::State::Failed || old->attemptRunning || !old->sameWork(*task))
            continue;
        task->takeSidesOf(*old);
        // The old names must be given back before the clash test below, or the new task would find
        // the names it has just taken over still in use.
        release(old);
        m_tasks.erase(it);
        break;
    }
    bool clash = false;
    for (const DownloadTask::Part &part : task->parts())
        clash = clash || m_sidesInUse.count(part.side) > 0;
    // Another task holds one of the names, so this one gets its own suffix, for example ".12.part"
    // for id 12.
    if (clash)
        task->setSideSuffix("." + std::to_string(id) + ".part");
    for (const DownloadTask::Part &part : task->parts())
        m_sidesInUse.insert(part.side);
    m_tasks[id] = task;
    enqueue(task);
    return id;
}

// Needs m_mutex held. Starts at most one worker: with one idle worker and a second download just
// queued, 2 > 1 and a thread is added if the lane is below its limit.
void DownloadManager::enqueue(const std::shared_ptr<DownloadTask> &task)
{
    Lane &lane = laneOf(*task);
    task->state = DownloadTask::State::Queued;
    lane.queue.push_back(task);
    // Idle workers take one queued download each; a worker that was woken
    // and has not taken its download yet still counts as idle, so compare
    // with the whole queue rather than with zero.
    if (int(lane.queue.size()) > lane.idle && int(lane.workers.size()) < lane.limit)
        lane.workers.emplace_back(&DownloadManager::work, this, &lane);
    // Both lanes wait on m_wake, so waking a single thread could pick a worker of the wrong lane.
    m_wake.notify_all();
}

void DownloadManager::release(const std::shared_ptr<DownloadTask> &task)
{
    for (const DownloadTask::Part &part : task->parts())
        m_sidesInUse.erase(part.side);
}

// Delivers from the job pool, because the requesting thread must not run callbacks itself; the
// job's first function has no work to do.
void DownloadManager::deliverLater(const std::shared_ptr<DownloadTask> &task)
{
    m_jobs.post([] { return 0; }, [task](int) { task->strand().drain(); });
}

void DownloadManager::pause(int id)
{
    std::shared_ptr<DownloadTask> task;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_tasks.find(id);
        if (found == m_tasks.end())
            return;
        task = found->second;
        if (task->state == DownloadTask::State::Running) {
            // The latest request wins: this pause drops a resume() that was waiting for the
            // attempt to end.
            task->resumeAfterAttempt = false;
            task->requestAbort(DownloadTask::Abort::Pause);
            return;
        }
        if (task->state != DownloadTask::State::Queued)
            return;
        // No worker will report on a task that is still queued, so it is taken out and its closing
        // callbacks are queued here.
        Lane &lane = laneOf(*task);
        lane.queue.erase(std::remove(lane.queue.begin(), lane.queue.end(), task), lane.queue.end());
        task->state = DownloadTask::State::Paused;
        task->queueClosingCallbacks(DownloadTask::Outcome::Paused);
    }
    deliverLater(task);
}

void DownloadManager::stop(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_tasks.find(id);
    if (found == m_tasks.end() || found->second->state != DownloadTask::State::Running)
        return;
    const auto &task = found->second;
    task->resumeAfterAttempt = false;
    // With a known size a stop is the same request as a pause.
    task->requestAbort(task->sizeUnknown() ? DownloadTask::Abort::Stop : DownloadTask::Abort::Pause);
}

void DownloadManager::resume(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_terminated)
        return;
    const auto found = m_tasks.find(id);
    if (found == m_tasks.end())
        return;
    const auto &task = found->second;
    if (task->state == DownloadTask::State::Running) {
        // The running attempt may already be ending because of a pause;
        // then it is queued again once that pause has been reported.
        if (task->abortReason() == DownloadTask::Abort::Pause)
            task->resumeAfterAttempt = true;
        return;
    }
    if (task->state != DownloadTask::State::Paused && task->state != DownloadTask::State::Failed)
        return;
    // The reason that ended the last attempt must not carry over into the next one.
    task->clearAbort();
    enqueue(task);
}

void DownloadManager::cancel(int id)
{
    std::shared_ptr<DownloadTask> task;
    bool running = false;
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_tasks.find(id);
        if (found == m_tasks.end())
            return;
        task = found->second;
        // Out of the table first, so that later requests no longer find the id; the local pointer
        // keeps the task alive.
        m_tasks.erase(found);
        running = task->attemptRunning;
        // A finished task stays in the table while its last callbacks are delivered, so cancel()
        // can still meet one.
        finished = task->state == DownloadTask::State::Finished;
        task->resumeAfterAttempt = false;
        if (task->state == DownloadTask::State::Queued) {
            Lane &lane = laneOf(*task);
            lane.queue.erase(std::remove(lane.queue.begin(), lane.queue.end(), task), lane.queue.end());
        }
        // Set under the lock, so a worker whose attempt is ending another way sees it in the check
        // after runAttempt().
        task->requestAbort(DownloadTask::Abort::Cancel);
    }
    // From inside one of our callbacks we cannot wait for the attempt (it
    // may be this very thread); it cleans up on its own.
    const bool canWait = !CallbackTable::insideCallback();
    // Called without m_mutex: the callback being waited for may itself call pause() or resume(),
    // which need that mutex.
    task->strand().close(canWait);
    if (!running) {
        // A finished download gave its side names back when it finished.
        // Otherwise the files go before the names are free again, so that a
        // newer download of the same target never loses its side file.
        if (!finished) {
            task->removeSideFiles();
            std::lock_guard<std::mutex> lock(m_mutex);
            release(task);
        }
        return;
    }
    if (canWait) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The worker clears attemptRunning only after it has dealt with the side files and their
        // names.
        task->attemptEnded.wait(lock, [&task] { return !task->attemptRunning; });
    }
}

// The count is kept within 1 to 64, so 0 becomes 1. Raising it starts only the threads there is
// work for: with 3 running, 2 queued and a new limit of 10, the lane grows from 3 workers to 5.
// Lowering it ends no thread or download; surplus workers wait in work().
void DownloadManager::setMediaLimit(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_media.limit = std::max(1, std::min(count, kMaxLimit));
    while (!m_terminated && int(m_media.workers.size()) < m_media.limit
           && int(m_media.workers.size()) < m_media.running + int(m_media.queue.size()))
        m_media.workers.emplace_back(&DownloadManager::work, this, &m_media);
    m_wake.notify_all();
}

void DownloadManager::work(Lane *lane)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++lane->idle;
        // The limit is tested here as well, because a lowered limit can leave more workers than
        // may run.
        m_wake.wait(lock, [&] { return m_terminated || (!lane->queue.empty() && lane->running < lane->limit); });
        --lane->idle;
        if (m_terminated)
            return;
        std::shared_ptr<DownloadTask> task = lane->queue.front();
        lane->queue.pop_front();
        ++lane->running;
        task->state = DownloadTask::State::Running;
        task->attemptRunning = true;
        lock.unlock();

        // Runs without the lock, so requests can reach the task meanwhile. The settings are asked
        // for anew at each attempt.
        DownloadTask::Outcome outcome = task->runAttempt(m_settings());

        lock.lock();
        --lane->running;
        if (outcome != DownloadTask::Outcome::Finished && outcome != DownloadTask::Outcome::Cancelled
            && task->abortReason() == DownloadTask::Abort::Cancel) {
            // Cancelled while the attempt was ending another way: the
            // canceller relies on the side files being gone.
            task->removeSideFiles();
            outcome = DownloadTask::Outcome::Cancelled;
        }
        // Paused and failed tasks keep their side names reserved, since a resume, or a new start()
        // of the same work, goes on from those files.
        switch (outcome) {
        case DownloadTask::Outcome::Finished:
            task->state = DownloadTask::State::Finished;
            release(task);
            break;
        case DownloadTask::Outcome::Paused:
        case DownloadTask::Outcome::Terminated:
            task->state = DownloadTask::State::Paused;
            break;
        case DownloadTask::Outcome::Failed:
            task->state = DownloadTask::State::Failed;
            break;
        case DownloadTask::Outcome::Cancelled:
            release(task);
            break;
        }
        // Queued under the lock: a later attempt's reports come after these.
        task->queueClosingCallbacks(outcome);
        const bool resumeNow = task->resumeAfterAttempt;
        task->resumeAfterAttempt = false;
        // Another worker may take the task before this one delivers the pause; the strand still
        // keeps the reports in order.
        if (resumeNow && outcome == DownloadTask::Outcome::Paused && !m_terminated) {
            task->clearAbort();
            enqueue(task);
        }
        task->attemptRunning = false;
        task->attemptEnded.notify_all();
        m_wake.notify_all();
        lock.unlock();

        // Delivered without the lock, since a callback may call back into this class.
        task->strand().drain();

        lock.lock();
        // Removed only now, so that a cancel() from the last callbacks still finds the task. The
        // pointer is compared so that only this very task is erased.
        if (outcome == DownloadTask::Outcome::Finished) {
            const auto found = m_tasks.find(task->id());
            if (found != m_tasks.end() && found->second == task)
                m_tasks.erase(found);
        }
    }
}

// The threads are moved out under the lock and joined after it is released, because each worker
// needs the mutex to see m_terminated and return. A second call, such as the destructor's, finds
// no threads left to join.
void DownloadManager::terminate()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_terminated = true;
        for (auto &entry : m_tasks)
            entry.second->requestAbort(DownloadTask::Abort::Terminate);
        m_media.queue.clear();
        m_plain.queue.clear();
        for (std::thread &t : m_media.workers)
            workers.push_back(std::move(t));
        for (std::thread &t : m_plain.workers)
            workers.push_back(std::move(t));
        m_media.workers.clear();
        m_plain.workers.clear();
    }
    m_wake.notify_all();
    for (std::thread &t : workers) {
        if (t.joinable())
            t.join();
    }
}

} // namespace quarrio
