#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/channel.h"
#include "base/parallel.h"
#include "base/stop_request.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

TEST(ScopedThreads, BodiesRunAsWorkersAndAreJoined) {
    std::atomic<int> ran{0};
    std::atomic<int> marked{0};
    {
        ScopedThreads threads;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(threads.spawn([&] {
                std::this_thread::sleep_for(10ms);
                if (in_parallel_worker() && effective_worker_count() == 1) ++marked;
                ++ran;
            }).is_ok());
        }
        // The destructor joins: nothing may still run after the scope.
    }
    EXPECT_EQ(ran.load(), 4);
    EXPECT_EQ(marked.load(), 4);
    EXPECT_FALSE(in_parallel_worker());
}

TEST(ScopedThreads, FailureReportedAfterEveryThreadEnded) {
    std::atomic<bool> slow_done{false};
    ScopedThreads threads;
    ASSERT_TRUE(threads.spawn([] { throw std::runtime_error("boom"); }).is_ok());
    ASSERT_TRUE(threads.spawn([&] {
        std::this_thread::sleep_for(30ms);
        slow_done = true;
    }).is_ok());
    EXPECT_EQ(threads.join_all(), JoinOutcome::Failed);
    EXPECT_TRUE(slow_done.load());
    EXPECT_EQ(threads.join_all(), JoinOutcome::Finished);  // nothing left to join
}

// Workers answer to the stop request of the thread that started them, and only to that.
TEST(ScopedThreads, WorkersSeeTheStopRequestOfTheirStarter) {
    StopRequest stop;
    std::atomic<bool> seen_before{true};
    std::atomic<bool> looked{false};
    std::atomic<bool> seen_after{false};
    std::atomic<bool> requested{false};
    {
        const StopScope scope(&stop);
        ScopedThreads threads;
        ASSERT_TRUE(threads.spawn([&] {
            seen_before = stop_requested();
            looked = true;
            while (!requested) std::this_thread::sleep_for(1ms);
            seen_after = stop_requested();
        }).is_ok());
        while (!looked) std::this_thread::sleep_for(1ms);
        stop.request();
        requested = true;
    }
    EXPECT_FALSE(seen_before.load());
    EXPECT_TRUE(seen_after.load());
    EXPECT_FALSE(stop_requested());
}

TEST(CallThread, WaitsInSlicesAndRunsMapsInParallel) {
    std::atomic<bool> release{false};
    std::atomic<bool> worker_marked{true};
    auto started = CallThread::start([&] {
        worker_marked = in_parallel_worker();
        while (!release) std::this_thread::sleep_for(1ms);
    });
    ASSERT_TRUE(started.is_ok());
    std::unique_ptr<CallThread> thread = std::move(started).value();
    EXPECT_FALSE(thread->wait_for(5ms));
    release = true;
    while (!thread->wait_for(5ms)) {
    }
    thread->finish();
    EXPECT_FALSE(worker_marked.load());
}

TEST(CallThread, FinishThrowsWhatTheBodyThrew) {
    auto started = CallThread::start([] { throw std::runtime_error("boom"); });
    ASSERT_TRUE(started.is_ok());
    EXPECT_THROW(started.value()->finish(), std::runtime_error);
}

TEST(Channel, BoundedSendWaitsForTheReceiver) {
    Channel<int> channel(2);
    std::atomic<int> sent{0};
    std::thread producer([sender = channel.sender(), &sent]() mutable {
        for (int i = 0; i < 5; ++i) {
            if (sender.send(i)) ++sent;
        }
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(sent.load(), 2);
    std::vector<int> received;
    int value = -1;
    while (channel.recv_until(value, std::nullopt) == Channel<int>::Recv::Value) received.push_back(value);
    producer.join();
    EXPECT_EQ(received, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Channel, ClosedReceiverFailsSendsBlockedOrNot) {
    Channel<int> channel(1);
    auto sender = channel.sender();
    ASSERT_TRUE(sender.send(1));
    std::atomic<int> blocked_result{-1};
    std::thread producer([&] { blocked_result = sender.send(2) ? 1 : 0; });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(blocked_result.load(), -1);
    channel.close_receiver();
    producer.join();
    EXPECT_EQ(blocked_result.load(), 0);
    int value = 3;
    EXPECT_EQ(sender.try_send(value), Channel<int>::SendError::Closed);
}

TEST(Channel, TrySendLeavesTheValueWhenFull) {
    Channel<std::string> channel(1);
    auto sender = channel.sender();
    std::string first = "first", second = "second";
    EXPECT_EQ(sender.try_send(first), std::nullopt);
    EXPECT_EQ(sender.try_send(second), Channel<std::string>::SendError::Full);
    EXPECT_EQ(second, "second");
}

TEST(Channel, TimeoutThenDisconnectAfterTheQueueDrains) {
    Channel<int> channel(0);
    int value = 0;
    {
        auto sender = channel.sender();
        EXPECT_EQ(channel.recv_until(value, std::chrono::steady_clock::now() + 5ms), Channel<int>::Recv::Timeout);
        ASSERT_TRUE(sender.send(7));
        auto copy = sender;
        ASSERT_TRUE(copy.send(8));
    }
    EXPECT_EQ(channel.recv_until(value, std::nullopt), Channel<int>::Recv::Value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(channel.recv_until(value, std::nullopt), Channel<int>::Recv::Value);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(channel.recv_until(value, std::nullopt), Channel<int>::Recv::Disconnected);
}

TEST(Channel, BoundedWaitsTimeOutAndWaitsPastTheClockHaveNoDeadline) {
    Channel<int> channel(0);
    int value = 0;
    std::optional<Channel<int>::Sender> sender(channel.sender());
    EXPECT_EQ(channel.recv_for(value, 2ms), Channel<int>::Recv::Timeout);
    ASSERT_TRUE(sender->send(1));
    EXPECT_EQ(channel.recv_for(value, 2ms), Channel<int>::Recv::Value);
    EXPECT_EQ(value, 1);
    // now + max() cannot be represented: the wait must not end at once as a wrapped deadline would.
    std::thread late([&] {
        std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(sender->send(2));
        sender.reset();
    });
    EXPECT_EQ(channel.recv_for(value, std::chrono::nanoseconds::max()), Channel<int>::Recv::Value);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(channel.recv_for(value, std::chrono::nanoseconds::max()), Channel<int>::Recv::Disconnected);
    late.join();
}

}  // namespace
}  // namespace qm
