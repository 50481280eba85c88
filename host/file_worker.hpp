#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ffb {

// A thread of its own for the work that waits on a disk (a write and its fsync, a file read, a
// folder listing), so that a thread that keeps time (the force worker, the dashboard's I/O)
// only ever hands work over. Jobs run one at a time, in the order they were posted. Any thread
// may post; the jobs themselves run only on the worker's thread and may post again.
class FileWorker {
  public:
    FileWorker();
    // Runs what is still posted, then ends the thread.
    ~FileWorker();
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;

    // Never waits for a job: only for the short lock of the queue.
    void post(std::function<void()> job);

    // Waits until every job posted before the call, and every job those posted, has run, or
    // until `limit` has passed; true when they all ran. For the end of the process, so that a
    // change made just before it is not lost. Never from a job.
    bool finish(std::chrono::milliseconds limit);

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable posted_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool ending_ = false;
    std::thread thread_;  // last, so it starts once the rest is made
};

// Work that is asked for again and again and done once for everyone who asked since it last
// began: a save of the settings as they then stand, a log of every line still waiting. An ask
// while the job is queued joins it; an ask while it runs queues it once more, so what changed
// during a run is done by the next. Asking never waits for the job.
class CoalescedJob {
  public:
    // Without a worker the job runs at once on the asking thread, as plain code would.
    CoalescedJob(FileWorker* worker, std::function<void()> job);
    CoalescedJob(const CoalescedJob&) = delete;
    CoalescedJob& operator=(const CoalescedJob&) = delete;

    // From any thread.
    void ask();

  private:
    FileWorker* const worker_;
    const std::function<void()> job_;
    std::mutex mutex_;
    bool queued_ = false;  // guarded by mutex_
};

}  // namespace ffb
