#include "host/file_worker.hpp"

#include <utility>

namespace ffb {

FileWorker::FileWorker() : thread_([this] { run(); }) {}

FileWorker::~FileWorker() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    posted_.notify_one();
    thread_.join();
}

void FileWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    posted_.notify_one();
}

bool FileWorker::finish(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return jobs_.empty() && !busy_; });
}

void FileWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        posted_.wait(lock, [this] { return !jobs_.empty() || ending_; });
        if (jobs_.empty())
            return;  // ending, with nothing left to do
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        job = nullptr;  // whatever it holds goes before the worker counts as idle
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

CoalescedJob::CoalescedJob(FileWorker* worker, std::function<void()> job)
    : worker_(worker), job_(std::move(job)) {}

void CoalescedJob::ask() {
    if (!worker_)
        return job_();
    {
        std::lock_guard lock(mutex_);
        if (queued_)
            return;
        queued_ = true;
    }
    worker_->post([this] {
        // Cleared before the work, so an ask from now on is seen by a run after this one.
        {
            std::lock_guard lock(mutex_);
            queued_ = false;
        }
        job_();
    });
}

}  // namespace ffb
