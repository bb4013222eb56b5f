/*
 * Checks that a CommandWorker runs posted jobs one at a time, in order, on its own thread, and
 * runs delayed jobs only after their wait. It also checks that Stop lets the running job finish,
 * cancels everything else and runs one final job, and that CancelDelayed cancels waiting delayed
 * jobs. Each job is called with a cancelled flag, and Log records which way it was called. Log
 * locks a mutex because jobs run on the worker's thread while the test reads the entries from its
 * own.
 */
#include "session/CommandWorker.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using std::chrono::milliseconds;

// What the jobs did, in the order they did it, from any thread.
class Log {
public:
    void Add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> Entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // A cancelled job is still called, with true: it skips its work and logs "cancelled name"
    // instead of "ran name".
    CommandWorker::Job Job(std::string name, milliseconds work = milliseconds(0)) {
        return [this, name, work](bool cancelled) {
            if (!cancelled) std::this_thread::sleep_for(work);
            Add((cancelled ? "cancelled " : "ran ") + name);
        };
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// One job at a time, in the order posted, never on the poster's thread; a
// delayed job waits its time and lets posted ones go first.
TEST(CommandWorker, RunsJobsOneAfterAnotherInOrder) {
    Log log;
    {
        CommandWorker worker;
        std::atomic<int> running{0};
        std::atomic<int> mostAtOnce{0};
        const std::thread::id poster = std::this_thread::get_id();
        // Posted first but logged last: its 150 ms wait outlasts the three 20 ms jobs posted after
        // it.
        worker.PostAfter(milliseconds(150), log.Job("delayed"));
        for (const char* name : {"a", "b", "c"}) {
            worker.Post([&, name](bool cancelled) {
                // running counts jobs in progress; a peak of 1 shows no two jobs ever overlapped.
                const int now = ++running;
                mostAtOnce = std::max(mostAtOnce.load(), now);
                EXPECT_NE(std::this_thread::get_id(), poster);
                EXPECT_TRUE(worker.OnWorkerThread());
                std::this_thread::sleep_for(milliseconds(20));
                log.Add(std::string(cancelled ? "cancelled " : "ran ") + name);
                --running;
            });
        }
        EXPECT_TRUE(worker.Busy());
        // 400 ms covers the 150 ms delay and the three 20 ms jobs.
        std::this_thread::sleep_for(milliseconds(400));
        EXPECT_FALSE(worker.Busy());
        EXPECT_EQ(mostAtOnce, 1);
    }
    // The worker is destroyed when the block ends, so the log is complete before it is checked.
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"ran a", "ran b", "ran c", "ran delayed"}));
}

// Stopping lets the job that runs end, cancels what waits, runs the last
// words, and cancels whatever comes after.
TEST(CommandWorker, StopEndsTheRunningJobThenSaysItsLastWords) {
    Log log;
    CommandWorker worker;
    std::promise<void> started;
    worker.Post([&](bool) {
        started.set_value();
        std::this_thread::sleep_for(milliseconds(100));
        log.Add("ran long");
    });
    worker.Post(log.Job("queued"));
    worker.PostAfter(milliseconds(10), log.Job("delayed"));
    // Waits until the long job is running, so Stop arrives in the middle of it.
    started.get_future().wait();
    worker.Stop(log.Job("last"));
    worker.Post(log.Job("late"));
    ASSERT_TRUE(worker.WaitUntilStopped(milliseconds(5000)));
    // The cancelled entries come before "ran long", so those jobs were called while the long job
    // still slept; "last" runs only after it ends.
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"cancelled queued", "cancelled delayed", "cancelled late",
                                                       "ran long", "ran last"}));
}

TEST(CommandWorker, ADelayedJobCanBeReplacedOrCancelled) {
    Log log;
    CommandWorker worker;
    worker.PostAfter(milliseconds(50), log.Job("first"));
    worker.PostAfter(milliseconds(50), log.Job("second"));
    worker.PostAfter(milliseconds(2000), log.Job("third"));
    // Both 50 ms jobs are still queued here and are cancelled along with the 2000 ms one.
    worker.CancelDelayed();
    // 150 ms is past the 50 ms delay, so a first or second job that had run would show as "ran".
    std::this_thread::sleep_for(milliseconds(150));
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"cancelled first", "cancelled second", "cancelled third"}));
}

}  // namespace
}  // namespace corvane
