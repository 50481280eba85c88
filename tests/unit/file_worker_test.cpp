/*
 * Checks the order in which the worker runs posted jobs, what finish does when a job outlasts the
 * time limit, and how CoalescedJob merges repeated asks. Promises and futures hold jobs at known
 * points, so the results don't hang on thread timing.
 */
#include "host/file_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

namespace ffb {
namespace {

TEST(FileWorker, RunsJobsInOrderAndFinishWaitsForTheJobsTheyPost) {
    std::vector<int> ran;  // touched only by the worker's jobs until finish returns
    {
        FileWorker worker;
        std::promise<void> posted;
        // Holds the worker until the three jobs are queued. Without it, job 0 could post 10 before
        // 1 or 2 was in the queue, and the order would vary.
        worker.post([all_posted = posted.get_future().share()] { all_posted.wait(); });
        for (int i = 0; i < 3; ++i) {
            worker.post([&, i] {
                ran.push_back(i);
                if (i == 0)
                    worker.post([&] { ran.push_back(10); });
            });
        }
        posted.set_value();
        ASSERT_TRUE(worker.finish(std::chrono::seconds(10)));
        EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 10}));
        worker.post([&] { ran.push_back(3); });
    }  // the end runs what is still posted
    EXPECT_EQ(ran.back(), 3);
}

TEST(FileWorker, FinishGivesUpOnAJobThatHoldsOn) {
    FileWorker worker;
    std::promise<void> release;
    worker.post([held = release.get_future().share()] { held.wait(); });
    // Running out of time leaves the job in place: once it is released, a second finish succeeds
    // on the same worker.
    EXPECT_FALSE(worker.finish(std::chrono::milliseconds(20)));
    release.set_value();
    EXPECT_TRUE(worker.finish(std::chrono::seconds(10)));
}

TEST(CoalescedJob, AsksWhileQueuedJoinItAndAnAskWhileRunningRunsItOnceMore) {
    FileWorker worker;
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    std::atomic<int> runs = 0;
    std::promise<void> started;
    CoalescedJob job(&worker, [&] {
        // Only the first run signals and blocks; a second set_value on the same promise would
        // throw.
        if (++runs == 1) {
            started.set_value();
            held.wait();
        }
    });
    job.ask();
    // Waits until the first run has begun, since asks made earlier could join the queued run and
    // leave runs at 1.
    started.get_future().wait();
    for (int i = 0; i < 5; ++i)
        job.ask();  // during the first run: one more run for all of them
    release.set_value();
    ASSERT_TRUE(worker.finish(std::chrono::seconds(10)));
    EXPECT_EQ(runs, 2);

    CoalescedJob at_once(nullptr, [&] { ++runs; });
    at_once.ask();
    EXPECT_EQ(runs, 3) << "without a worker the job runs on the asking thread";
}

}  // namespace
}  // namespace ffb
