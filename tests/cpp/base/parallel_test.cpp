#include "base/parallel.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <cstdlib>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "base/available_parallelism.h"
#include "base/stop_request.h"

namespace qm {
namespace {

std::vector<int> iota_items(int n) {
    std::vector<int> items(static_cast<std::size_t>(n));
    std::iota(items.begin(), items.end(), 0);
    return items;
}

TEST(ParseWorkerCount, AcceptsOnlyPlusAndDigitsWithinU32) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {"4", 4u},
        {"+4", 4u},
        {"0007", 7u},
        {"4294967295", 4294967295u},
        {"+0000000000004294967295", 4294967295u},
        {"0", std::nullopt},
        {"+0", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {" 4", std::nullopt},
        {"4 ", std::nullopt},
        {"4\n", std::nullopt},
        {"-4", std::nullopt},
        {"++4", std::nullopt},
        {"4x", std::nullopt},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"\xd9\xa4", std::nullopt},  // ARABIC-INDIC DIGIT FOUR is not an ASCII digit
    };
    for (const auto& c : cases) EXPECT_EQ(parse_worker_count(std::string_view(c.text)), c.expected) << c.text;
    EXPECT_EQ(parse_worker_count(std::nullopt), std::nullopt);
}

TEST(ResolveWorkerCount, FallsThroughUnusableSources) {
    using T = std::optional<std::string_view>;
    struct Case {
        T threads;
        T generic;
        std::optional<std::uint32_t> available;
        std::uint32_t expected;
    } cases[] = {
        {"4", "9", 16u, 4},
        {"0", "9", 16u, 9},
        {"4 ", "9", 16u, 9},
        {std::nullopt, "+3", 16u, 3},
        {"", "", 16u, 16},
        {"-4", "abc", 2u, 2},
        {std::nullopt, std::nullopt, 6u, 6},
        {"0", "4294967296", std::nullopt, 1},
        {std::nullopt, std::nullopt, std::nullopt, 1},
        // No upper limit and no comparison with the processors.
        {"4096", std::nullopt, 2u, 4096},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_worker_count(c.threads, c.generic, c.available), c.expected)
            << (c.threads ? std::string(*c.threads) : "<unset>") << " / "
            << (c.generic ? std::string(*c.generic) : "<unset>");
}

TEST(ResolveWorkerStackBytes, InvalidOrTooSmallCountsAsUnset) {
    struct Case {
        std::optional<std::string_view> text;
        std::size_t expected;
    } cases[] = {
        {std::nullopt, 8388608},
        {"", 8388608},
        {"4194304", 4194304},
        {"1048576", 1048576},
        {"1048575", 8388608},
        {"16384", 8388608},
        {"+4194304", 8388608},
        {" 65536", 8388608},
        {"64k", 8388608},
        {"99999999999999999999999", 8388608},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_worker_stack_bytes(c.text), c.expected) << c.text.value_or("unset");
}

TEST(CgroupQuota, WholeProcessorsAtLeastOne) {
    struct Case {
        const char* cpu_max;
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {"max 100000\n", std::nullopt},
        {"200000 100000\n", 2u},
        {"250000 100000", 2u},
        {"50000 100000\n", 1u},
        {"100000", std::nullopt},
        {"abc 100000", std::nullopt},
        {"100000 0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cpus_from_cgroup2_cpu_max(c.cpu_max), c.expected) << c.cpu_max;
    EXPECT_EQ(cpus_from_cgroup1_quota("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(cpus_from_cgroup1_quota("400000\n", "100000\n"), 4u);
    EXPECT_EQ(cpus_from_cgroup1_quota("x", "100000"), std::nullopt);
}

TEST(AvailableParallelism, ReportsAtLeastOneProcessorHere) {
    const auto cpus = available_parallelism();
    ASSERT_TRUE(cpus.has_value());
    EXPECT_GE(*cpus, 1u);
}

// The count is a once-per-process value, so it is checked in a fresh process (the threadsafe
// death-test style re-executes the test binary) where nothing has read it yet.
TEST(ConfiguredWorkerCountDeathTest, ReadsEnvironmentOnceOnFirstUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("QUILLMARK_THREADS", "4x", 1);
            setenv("OMP_NUM_THREADS", "+0007", 1);
            const bool first = configured_worker_count() == 7 && effective_worker_count() == 7;
            setenv("QUILLMARK_THREADS", "3", 1);
            const bool unchanged = configured_worker_count() == 7;
            std::exit(first && unchanged ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WorkerCountOverride, InstallsAtLeastOneAndRestores) {
    const auto base = effective_worker_count();
    {
        WorkerCountOverride outer(5);
        EXPECT_EQ(effective_worker_count(), 5u);
        {
            WorkerCountOverride inner(0);
            EXPECT_EQ(effective_worker_count(), 1u);
        }
        EXPECT_EQ(effective_worker_count(), 5u);
        try {
            WorkerCountOverride failing(9);
            throw std::runtime_error("body failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(effective_worker_count(), 5u);
    }
    EXPECT_EQ(effective_worker_count(), base);
}

// Chunk layout: which items share a worker thread, for n items and w workers.
TEST(ParallelMap, SplitsIntoContiguousChunksOnePerThread) {
    struct Case {
        int items;
        std::uint32_t workers;
        std::vector<std::vector<int>> chunks;
    } cases[] = {
        {10, 4, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9}}},
        {9, 4, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}},
        {3, 8, {{0}, {1}, {2}}},
        {2, 2, {{0}, {1}}},
    };
    for (const auto& c : cases) {
        WorkerCountOverride workers(c.workers);
        const auto items = iota_items(c.items);
        const auto caller = std::this_thread::get_id();
        const auto ids = parallel_map(items, [&](std::uint32_t index, const int& item) {
            EXPECT_EQ(static_cast<int>(index), item);
            EXPECT_TRUE(in_parallel_worker());
            return std::this_thread::get_id();
        });
        ASSERT_EQ(ids.size(), static_cast<std::size_t>(c.items));
        std::set<std::thread::id> distinct;
        for (const auto& chunk : c.chunks) {
            for (const int i : chunk) EXPECT_EQ(ids[i], ids[chunk.front()]) << c.items << " item " << i;
            EXPECT_NE(ids[chunk.front()], caller);
            distinct.insert(ids[chunk.front()]);
        }
        EXPECT_EQ(distinct.size(), c.chunks.size()) << c.items << " items, " << c.workers << " workers";
    }
}

// A configured count far beyond the machine still starts at most kMaxSpawnWorkers threads.
TEST(SpawnWorkerCount, CapsTheEffectiveCount) {
    struct Case {
        std::uint32_t override_count;
        std::uint32_t expected;
    } cases[] = {{1, 1}, {8, 8}, {256, 256}, {257, 256}, {100000, 256}, {4294967295u, 256}};
    for (const auto& c : cases) {
        WorkerCountOverride workers(c.override_count);
        EXPECT_EQ(effective_worker_count(), c.override_count);
        EXPECT_EQ(spawn_worker_count(), c.expected) << c.override_count;
    }
    WorkerCountOverride workers(100000);
    const auto items = iota_items(1000);
    const auto ids = parallel_map(items, [](std::uint32_t, const int&) { return std::this_thread::get_id(); });
    EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), 250u);  // chunks of 4
}

TEST(ParallelMap, RunsInlineWithoutWorkers) {
    const auto caller = std::this_thread::get_id();
    struct Case {
        int items;
        std::uint32_t workers;
    } cases[] = {{0, 8}, {1, 8}, {5, 1}};
    for (const auto& c : cases) {
        WorkerCountOverride workers(c.workers);
        std::vector<std::uint32_t> order;
        const auto items = iota_items(c.items);
        const auto out = parallel_map(items, [&](std::uint32_t index, const int&) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_FALSE(in_parallel_worker());
            order.push_back(index);
            return index * 2;
        });
        ASSERT_EQ(out.size(), static_cast<std::size_t>(c.items));
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i], i * 2);
            EXPECT_EQ(order[i], i);
        }
    }
}

// Below the threshold the list is mapped on the calling thread; from it on, on the workers.
TEST(ParallelMapFrom, WorkersOnlyFromTheThreshold) {
    WorkerCountOverride workers(4);
    const auto caller = std::this_thread::get_id();
    struct Case {
        int items;
        bool on_workers;
    } cases[] = {{0, false}, {7, false}, {8, true}, {20, true}};
    for (const auto& c : cases) {
        const auto items = iota_items(c.items);
        const auto out = parallel_map_from(8, std::span<const int>(items), [&](std::uint32_t index, const int& item) {
            EXPECT_EQ(std::this_thread::get_id() != caller, c.on_workers) << c.items;
            EXPECT_EQ(in_parallel_worker(), c.on_workers) << c.items;
            return static_cast<int>(index) * 100 + item;
        });
        ASSERT_EQ(out.size(), static_cast<std::size_t>(c.items));
        for (int i = 0; i < c.items; ++i) EXPECT_EQ(out[i], i * 101);
    }
}

// Later chunks are made to finish first; the results still come back in input order.
TEST(ParallelMap, ResultsInInputOrderWhateverOrderWorkersFinish) {
    WorkerCountOverride workers(4);
    const auto items = iota_items(10);
    std::atomic<int> finished_chunks{0};
    const auto out = parallel_map(items, [&](std::uint32_t index, const int& item) {
        const int chunk = static_cast<int>(index) / 3;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Chunk k waits for every chunk after it (there are four).
        while (finished_chunks.load() < 3 - chunk && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (index == 2 || index == 5 || index == 8 || index == 9) finished_chunks.fetch_add(1);
        return std::to_string(item * item);
    });
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back(std::to_string(i * i));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(finished_chunks.load(), 4);
}

TEST(ParallelMap, MoveOnlyResults) {
    WorkerCountOverride workers(3);
    const auto items = iota_items(7);
    auto out = parallel_map(items, [](std::uint32_t, const int& item) { return std::make_unique<int>(item + 100); });
    ASSERT_EQ(out.size(), 7u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(*out[i], i + 100);
}

TEST(ParallelMap, NestedMapRunsInlineOnTheWorker) {
    WorkerCountOverride workers(4);
    const auto items = iota_items(4);
    const auto inner_items = iota_items(6);
    const auto out = parallel_map(items, [&](std::uint32_t, const int& item) {
        EXPECT_EQ(effective_worker_count(), 1u);
        const auto worker = std::this_thread::get_id();
        const auto inner = parallel_map(inner_items, [&](std::uint32_t, const int& x) {
            EXPECT_EQ(std::this_thread::get_id(), worker);
            return x + item;
        });
        return std::accumulate(inner.begin(), inner.end(), 0);
    });
    EXPECT_EQ(out, (std::vector<int>{15, 21, 27, 33}));
    EXPECT_FALSE(in_parallel_worker());
}

// A failing task fails the whole call with one fixed panic, raised only after every worker
// (including the slow ones) has ended.
TEST(ParallelMap, WorkerFailureRaisedInCallerAfterAllWorkersJoined) {
    struct Case {
        const char* name;
        void (*fail)();
    } cases[] = {
        {"panic", [] { QM_PANIC("task broke"); }},
        {"verify", [] { QM_VERIFY(1 + 1 == 3); }},
        {"other exception", [] { throw std::out_of_range("index"); }},
    };
    for (const auto& c : cases) {
        WorkerCountOverride workers(4);
        const auto items = iota_items(8);
        std::atomic<int> slow_done{0};
        try {
            (void)parallel_map(items, [&](std::uint32_t index, const int&) {
                if (index == 0) c.fail();
                if (index >= 6) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    slow_done.fetch_add(1);
                }
                return index;
            });
            ADD_FAILURE() << c.name << ": no failure raised";
        } catch (const Panic& panic) {
            EXPECT_EQ(panic.message(), "a scoped thread panicked") << c.name;
            EXPECT_EQ(slow_done.load(), 2) << c.name << ": raised before the workers ended";
        }
        EXPECT_FALSE(in_parallel_worker());
    }
}

// Running out of memory in a worker reaches the caller as running out of memory, once every
// worker has ended, so the boundary can report it like the same failure on its own thread.
TEST(ParallelMap, OutOfMemoryInAWorkerIsRethrownAfterTheJoin) {
    WorkerCountOverride workers(2);
    const auto items = iota_items(2);
    std::atomic<int> finished{0};
    EXPECT_THROW((void)parallel_map(items,
                                    [&](std::uint32_t index, const int&) {
                                        if (index == 1) throw std::bad_alloc();
                                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                        finished.fetch_add(1);
                                        return index;
                                    }),
                 std::bad_alloc);
    EXPECT_EQ(finished.load(), 1);
    EXPECT_FALSE(in_parallel_worker());
}

// The first item holds its worker until every other item is done: the other worker must take
// all of them, which fixed chunks would leave queued behind the first.
TEST(ParallelMapDealt, FreeWorkersTakeTheItemsBehindASlowOne) {
    WorkerCountOverride workers(2);
    const auto items = iota_items(10);
    std::atomic<int> others_done{0};
    const auto out = parallel_map_dealt(std::span<const int>(items), [&](std::uint32_t index, const int& item) {
        EXPECT_TRUE(in_parallel_worker());
        if (index == 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (others_done.load() < 9 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        } else {
            others_done.fetch_add(1);
        }
        return std::make_pair(std::to_string(item * item), std::this_thread::get_id());
    });
    ASSERT_EQ(out.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i].first, std::to_string(i * i));
    EXPECT_NE(out[0].second, out[1].second);
    for (int i = 2; i < 10; ++i) EXPECT_EQ(out[i].second, out[1].second) << "item " << i;
}

// Items made on the workers of a map, on the caller and on a thread outside the pool: each is
// released once, on its own worker, else on the caller; with one worker all on the caller.
TEST(ReleaseOnOwnerThreads, EachItemOnItsOwnerWorkerElseOnTheCaller) {
    const std::thread::id caller = std::this_thread::get_id();
    std::promise<void> outsider_may_end;
    std::promise<std::thread::id> outsider_id;
    std::thread outsider([&] {
        outsider_id.set_value(std::this_thread::get_id());
        outsider_may_end.get_future().wait();
    });
    const std::thread::id foreign = outsider_id.get_future().get();
    struct Case {
        std::uint32_t workers;
        bool on_owners;
    } cases[] = {{4, true}, {1, false}};
    for (const Case& c : cases) {
        WorkerCountOverride workers(c.workers);
        std::vector<std::thread::id> owners =
            parallel_map(iota_items(8), [](std::uint32_t, const int&) { return std::this_thread::get_id(); });
        owners.insert(owners.begin() + 3, caller);
        owners.push_back(foreign);
        std::vector<std::thread::id> released_on(owners.size());
        std::vector<std::atomic<int>> releases(owners.size());
        release_on_owner_threads(owners, [&](std::size_t i) {
            released_on[i] = std::this_thread::get_id();
            releases[i].fetch_add(1);
        });
        for (std::size_t i = 0; i < owners.size(); ++i) {
            EXPECT_EQ(releases[i].load(), 1) << c.workers << " workers, item " << i;
            const bool own_worker = c.on_owners && owners[i] != caller && owners[i] != foreign;
            EXPECT_EQ(released_on[i], own_worker ? owners[i] : caller) << c.workers << " workers, item " << i;
        }
    }
    outsider_may_end.set_value();
    outsider.join();
}

// One worker or none maps on the calling thread; a failing item fails the call after the join,
// whichever worker took it.
TEST(ParallelMapDealt, InlineWithoutWorkersAndFailuresAfterTheJoin) {
    {
        WorkerCountOverride workers(1);
        const auto caller = std::this_thread::get_id();
        const auto items = iota_items(3);
        const auto out = parallel_map_dealt(std::span<const int>(items), [&](std::uint32_t index, const int&) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            return std::make_unique<std::uint32_t>(index);
        });
        ASSERT_EQ(out.size(), 3u);
        for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(*out[i], i);
    }
    WorkerCountOverride workers(3);
    const auto items = iota_items(12);
    std::atomic<int> done{0};
    try {
        (void)parallel_map_dealt(std::span<const int>(items), [&](std::uint32_t index, const int&) {
            if (index == 4) QM_PANIC("task broke");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            done.fetch_add(1);
            return index;
        });
        ADD_FAILURE() << "no failure raised";
    } catch (const Panic& panic) {
        EXPECT_EQ(panic.message(), "a scoped thread panicked");
    }
    // The other workers went on with the items after the failing one.
    EXPECT_EQ(done.load(), 11);
    EXPECT_FALSE(in_parallel_worker());
}

TEST(ParallelMap, TaskReadsSharedItemsConcurrently) {
    WorkerCountOverride workers(8);
    std::vector<std::string> items;
    for (int i = 0; i < 1000; ++i) items.push_back("item-" + std::to_string(i));
    const auto lengths = parallel_map(std::span<const std::string>(items),
                                      [](std::uint32_t, const std::string& s) { return s.size(); });
    ASSERT_EQ(lengths.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(lengths[i], items[i].size());
}


// The kernel's id of the calling thread: unlike a std::thread::id, a thread started later
// never has the id of one that ended a moment ago.
pid_t kernel_thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

std::set<pid_t> worker_ids_of_map(int items) {
    const auto ids = parallel_map(iota_items(items), [](std::uint32_t, const int&) { return kernel_thread_id(); });
    return std::set<pid_t>(ids.begin(), ids.end());
}

// A render runs hundreds of maps; each must not start and end threads of its own.
TEST(ParallelMap, LaterMapsRunOnTheThreadsOfEarlierOnes) {
    WorkerCountOverride workers(4);
    const std::set<pid_t> first = worker_ids_of_map(4);
    ASSERT_EQ(first.size(), 4u);
    struct Case {
        int items;
        std::size_t threads;
    } cases[] = {{4, 4}, {8, 4}, {3, 3}, {2, 2}};
    for (const auto& c : cases) {
        const std::set<pid_t> later = worker_ids_of_map(c.items);
        EXPECT_EQ(later.size(), c.threads) << c.items;
        for (const pid_t id : later) EXPECT_TRUE(first.count(id) == 1) << c.items << " items ran on a new thread";
    }
}

// Maps started at once from several threads each get a thread per chunk, their own results
// and the stop request of their own caller.
TEST(ParallelMap, ConcurrentCallersEachGetTheirOwnWorkers) {
    constexpr int kCallers = 3;
    std::vector<StopRequest> stops(kCallers);
    stops[1].request();
    const auto callers = iota_items(kCallers);
    const auto outcomes = [&] {
        std::vector<std::thread> threads;
        std::vector<std::pair<bool, std::set<pid_t>>> seen(kCallers);
        for (int caller = 0; caller < kCallers; ++caller)
            threads.emplace_back([&, caller] {
                const StopScope stop(&stops[caller]);
                WorkerCountOverride workers(4);
                const auto items = iota_items(40);
                const auto out = parallel_map(items, [&](std::uint32_t, const int& item) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    return std::make_tuple(item * 10 + caller, kernel_thread_id(), stop_requested());
                });
                bool right = out.size() == items.size();
                std::set<pid_t> ids;
                for (std::size_t i = 0; i < out.size(); ++i) {
                    right = right && std::get<0>(out[i]) == items[i] * 10 + caller &&
                            std::get<2>(out[i]) == (caller == 1);
                    ids.insert(std::get<1>(out[i]));
                }
                seen[caller] = {right, ids};
            });
        for (std::thread& thread : threads) thread.join();
        return seen;
    }();
    for (int caller = 0; caller < kCallers; ++caller) {
        EXPECT_TRUE(outcomes[caller].first) << "caller " << caller;
        EXPECT_EQ(outcomes[caller].second.size(), 4u) << "caller " << caller;
    }
}

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
constexpr bool kThreadSanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool kThreadSanitizer = false;
#endif

// A child forked after maps ran has none of its parent's workers; its maps start their own.
TEST(ParallelMapDeathTest, ForkedChildMapsOnThreadsOfItsOwn) {
    if (kThreadSanitizer) GTEST_SKIP() << "ThreadSanitizer starts no thread in a child forked from a threaded process";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            WorkerCountOverride workers(3);
            const std::set<pid_t> parent = worker_ids_of_map(3);
            const pid_t child = fork();
            if (child == 0) {
                const std::set<pid_t> own = worker_ids_of_map(6);
                bool fresh = own.size() == 3;
                for (const pid_t id : own) fresh = fresh && parent.count(id) == 0;
                _exit(fresh ? 0 : 1);
            }
            int status = 0;
            const bool reaped = child > 0 && waitpid(child, &status, 0) == child;
            std::exit(reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}


std::size_t current_thread_stack_bytes() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    std::size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
}

TEST(ParallelMap, WorkersGetTheDefaultStackSize) {
    ASSERT_EQ(std::getenv("QUILLMARK_THREAD_STACK_BYTES"), nullptr);
    WorkerCountOverride workers(2);
    const auto items = iota_items(2);
    const auto sizes = parallel_map(items, [](std::uint32_t, const int&) { return current_thread_stack_bytes(); });
    EXPECT_EQ(sizes, (std::vector<std::size_t>{8388608, 8388608}));
}

// The stack setting is read once per process, so these run in a fresh process.
TEST(ParallelMapDeathTest, StackSizeFromEnvironment) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("QUILLMARK_THREAD_STACK_BYTES", "4194304", 1);
            WorkerCountOverride workers(2);
            const auto items = iota_items(2);
            const auto sizes =
                parallel_map(items, [](std::uint32_t, const int&) { return current_thread_stack_bytes(); });
            std::exit(sizes == std::vector<std::size_t>{4194304, 4194304} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ParallelMapDeathTest, RefusedThreadIsAPanicAfterStartedWorkersJoined) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // No system can map a stack of 2^60 bytes.
            setenv("QUILLMARK_THREAD_STACK_BYTES", "1152921504606846976", 1);
            WorkerCountOverride workers(4);
            const auto items = iota_items(8);
            int code = 1;
            try {
                (void)parallel_map(items, [](std::uint32_t index, const int&) { return index; });
            } catch (const Panic& panic) {
                code = panic.message().rfind("failed to spawn thread: ", 0) == 0 ? 0 : 2;
            }
            std::exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(BackgroundTask, RunsOnAWorkerBesideTheCaller) {
    const StopRequest stop;
    const StopScope scope(&stop);
    std::atomic<bool> caller_went_on{false};
    bool saw_caller = false;
    bool on_worker = false;
    const StopRequest* worker_stop = nullptr;
    const pthread_t caller = pthread_self();
    bool other_thread = false;
    auto task = BackgroundTask::start([&] {
        // Run inline at start, the body would wait here for nothing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!caller_went_on.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        saw_caller = caller_went_on.load();
        on_worker = in_parallel_worker();
        worker_stop = current_stop_request();
        other_thread = pthread_equal(caller, pthread_self()) == 0;
    });
    caller_went_on.store(true);
    task->finish();
    EXPECT_TRUE(saw_caller);
    EXPECT_TRUE(on_worker);
    EXPECT_TRUE(other_thread);
    EXPECT_EQ(worker_stop, &stop);
}

TEST(BackgroundTask, FinishThrowsWhatTheBodyThrew) {
    struct Case {
        const char* name;
        std::function<void()> body;
        std::function<void(BackgroundTask&)> check;
    };
    const Case cases[] = {
        {"panic", [] { throw Panic("body failed"); },
         [](BackgroundTask& task) {
             try {
                 task.finish();
                 ADD_FAILURE() << "nothing thrown";
             } catch (const Panic& panic) {
                 EXPECT_EQ(panic.message(), "body failed");
             }
         }},
        {"out of memory", [] { throw std::bad_alloc(); },
         [](BackgroundTask& task) { EXPECT_THROW(task.finish(), std::bad_alloc); }},
        {"other", [] { throw std::runtime_error("other"); },
         [](BackgroundTask& task) { EXPECT_THROW(task.finish(), std::runtime_error); }},
        {"none", [] {}, [](BackgroundTask& task) { EXPECT_NO_THROW(task.finish()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = BackgroundTask::start(c.body);
        c.check(*task);
    }
}

TEST(BackgroundTaskDeathTest, RunsInlineWhenNoThreadStarts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // No system can map a stack of 2^60 bytes.
            setenv("QUILLMARK_THREAD_STACK_BYTES", "1152921504606846976", 1);
            bool ran = false;
            auto task = BackgroundTask::start([&] { ran = !in_parallel_worker(); });
            const bool ran_at_start = ran;
            task->finish();
            std::exit(ran_at_start ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qm
