#include "batch/parallel_pipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "base/numeric.h"
#include "base/parallel.h"
#include "base/spin_wait.h"
#include "base/stop_request.h"
#include "batch/document_batches.h"
#include "batch/document_writing.h"
#include "batch/spill_files.h"
#include "pdf/preshaped_runs.h"
#include "trace/json_line.h"

namespace qm::batch {

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t elapsed_ns(Clock::time_point since) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since).count());
}

double as_ms(std::uint64_t ns) { return static_cast<double>(ns) / 1e6; }

engine::EngineError io_error(std::string message) {
    return engine::EngineError{engine::Io{IoError::other(std::move(message))}};
}

struct DocumentResult {
    std::uint32_t index = 0;
    std::uint32_t producer = 0;  // the worker that rendered it
    std::variant<RenderedDocument, engine::EngineError> result;
    pdf::PreshapedRuns shaped_runs;
};

// A rendered document waiting for its turn, in memory or parked in a spill file (its pages on
// disk, its asset table still here).
struct Pending {
    RenderedDocument document;
    std::optional<SpillFile> spilled;
    pdf::PreshapedRuns shaped_runs;
    std::uint32_t producer = 0;
};

// The hand-off between the workers and the writer. Workers take runs of documents in input order
// within the window the writer opens and put each result into an inbox that the writer empties
// whole. The writer is woken once the document it writes next has arrived with as many behind it
// as the window holds while every worker goes on (see writer_batch), or when a worker finds
// the window closed, every run is taken or the inbox is full; a worker waiting for the window is
// woken only once a whole run fits, by a worker that delivers when one is rendering, so most
// documents pass without any thread being woken. When the window opens, the writer wakes at once
// as many waiting workers as runs fit, rather than leaving each to wake the next. With several
// workers, while every thread has a processor, a thread that must wait spins a little first,
// watching a counter, so that most waits end without parking. Written documents go back to be freed by the worker that
// made them, when it takes its next run: not on the writer's thread, and into the allocator
// arena they came from, whose lock the other workers would contend for.
class Handoff {
public:
    struct Run {
        std::uint32_t first = 0, end = 0;
    };
    enum class Received : std::uint8_t { Documents, Timeout, Disconnected };

    // Without a window every document may start at once (a spill run takes the excess) and the
    // writer takes each document as it comes, to park what waits behind a slow one.
    Handoff(std::uint32_t count, std::optional<std::uint32_t> window, std::uint32_t run_length,
            std::uint32_t inbox_limit, std::uint32_t workers)
        : limit_(count),
          window_end_(window.value_or(UINT32_MAX)),
          window_(window.value_or(UINT32_MAX)),
          run_length_(std::max<std::uint32_t>(1, run_length)),
          writer_batch_(window ? writer_batch(*window, run_length_, workers) : 1),
          inbox_limit_(inbox_limit),
          workers_(workers),
          // A lone worker renders its next run while the writer is woken, so the writer's wake is
          // off the critical path and spinning would only keep a second processor busy.
          spin_(workers > 1 && spinning_leaves_a_processor_each(workers + 1)),
          spent_(workers) {}

    // The next run to render, or nothing once the list is done or the run stops. `last`, the final
    // document of the worker's previous run, is delivered in the same turn of the lock, so that
    // the writer it wakes does not hold the lock just when the worker needs it. `spent` comes back
    // holding the documents of `producer` written since its last take, for the caller to free.
    std::optional<Run> take(std::uint32_t producer, std::optional<DocumentResult> last, std::vector<Pending>& spent) {
        auto lock = lock_spinning(mutex_);
        if (last) put(std::move(*last));
        ++take_waiting_;
        const auto can_go = [&] { return stop_ || next_ >= limit_ || run_fits(); };
        if (!can_go()) {
            // The writer writes what it can while the worker waits.
            const bool wake_writer = signal_writer();
            if (spin_) {
                const std::uint64_t seen = openings_.load(std::memory_order_relaxed);
                lock.unlock();
                if (wake_writer) arrived_.notify_one();
                (void)spin_while([&] { return openings_.load(std::memory_order_acquire) == seen; });
                lock = lock_spinning(mutex_);
            } else if (wake_writer) {
                arrived_.notify_one();
            }
            room_.wait(lock, can_go);
        }
        --take_waiting_;
        spent.swap(spent_[producer]);
        std::optional<Run> run;
        if (!stop_ && next_ < limit_) {
            run = Run{next_, next_ + std::min(run_length_, limit_ - next_)};
            next_ = run->end;
        }
        const bool wake_writer = signal_writer();
        // One worker is woken per opening; the room left may hold a run for another.
        const bool wake_worker = take_waiting_ > 0 && next_ < limit_ && run_fits();
        lock.unlock();
        if (wake_writer) arrived_.notify_one();
        if (wake_worker) room_.notify_one();
        return run;
    }

    // A document before the last of its run; false once nothing after it needs rendering: the
    // rest of its run is dropped.
    bool deliver(DocumentResult result) {
        bool wake = false, more = false, room = false;
        {
            const auto lock = lock_spinning(mutex_);
            const std::uint32_t index = result.index;
            put(std::move(result));
            wake = signal_writer();
            more = !stop_ && index + 1 < limit_;
            room = take_waiting_ > 0 && run_fits();
        }
        if (wake) arrived_.notify_one();
        if (room) room_.notify_one();
        return more;
    }

    // A worker's thread is done with the run.
    void worker_ended() {
        bool wake = false;
        {
            const auto lock = lock_spinning(mutex_);
            --workers_;
            wake = signal_writer();
        }
        if (wake) arrived_.notify_one();
    }

    // Waits for document `awaited`, the writer holding `held` documents that arrived before it,
    // and moves what arrived into `out`: "timeout" after kWorkerResultWait without it (or a full
    // inbox), "disconnected" once every worker has ended and nothing is left.
    Received receive(std::uint32_t awaited, std::size_t held, std::vector<DocumentResult>& out) {
        auto lock = lock_spinning(mutex_);
        awaited_ = awaited;
        held_ = held;
        awaited_arrived_ =
            std::any_of(inbox_.begin(), inbox_.end(), [&](const DocumentResult& r) { return r.index == awaited; });
        // About to wait with nothing to write: the window must not stay closed to idle workers.
        if (!writer_ready() && take_waiting_ > 0 && run_fits()) room_.notify_one();
        writer_waiting_ = true;
        if (spin_ && !writer_ready()) {
            const std::uint64_t seen = writer_signals_.load(std::memory_order_relaxed);
            lock.unlock();
            (void)spin_while([&] { return writer_signals_.load(std::memory_order_acquire) == seen; });
            lock = lock_spinning(mutex_);
        }
        writer_parked_ = true;
        const bool ready = arrived_.wait_for(lock, kWorkerResultWait, [&] { return writer_ready(); });
        writer_parked_ = false;
        writer_waiting_ = false;
        // Past the wait the awaited document is written even when little came behind it.
        if (!ready && !awaited_arrived_) return Received::Timeout;
        if (inbox_.empty()) return Received::Disconnected;
        out.swap(inbox_);
        awaited_arrived_ = false;
        return Received::Documents;
    }

    // Every document before `next` is written; `spent` holds the last of them, handed over to
    // be freed.
    void written(std::uint32_t next, std::vector<Pending>& spent) {
        std::uint64_t wake = 0;
        {
            const auto lock = lock_spinning(mutex_);
            window_end_ = std::max<std::uint64_t>(window_end_, std::uint64_t{next} + window_);
            opened();
            for (Pending& entry : spent) spent_[entry.producer].push_back(std::move(entry));
            // Woken one by one, each by the last, the workers would start a scheduling delay
            // apart.
            if (next_ < limit_) wake = std::min<std::uint64_t>(take_waiting_, (window_end_ - next_) / run_length_);
        }
        spent.clear();
        for (; wake > 0; --wake) room_.notify_one();
    }
    // A document failed: nothing after it needs rendering.
    void end_after(std::uint32_t index) {
        const auto lock = lock_spinning(mutex_);
        limit_ = std::min(limit_, index + 1);
        opened();
    }
    void stop() {
        {
            const auto lock = lock_spinning(mutex_);
            stop_ = true;
            opened();
        }
        room_.notify_all();
    }

private:
    // Documents written at once: what leaves the window, while the writer writes them, a run for
    // every worker to finish and a next one for every other worker to take.
    static std::uint32_t writer_batch(std::uint32_t window, std::uint32_t run_length, std::uint32_t workers) {
        const std::uint64_t runs = std::uint64_t{run_length} * (std::uint64_t{2} * workers - 1);
        return runs < window ? static_cast<std::uint32_t>(window - runs) : 1;
    }

    // Whether the waiting writer has enough to write (the caller holds the lock).
    bool writer_ready() const {
        if (workers_ == 0 || inbox_.size() >= inbox_limit_) return true;
        if (!awaited_arrived_) return false;
        return inbox_.size() + held_ >= writer_batch_ || take_waiting_ > 0 || next_ >= limit_ || stop_;
    }
    // Tells a waiting writer that has enough to write; whether it is parked and must be woken
    // (the caller holds the lock).
    bool signal_writer() {
        if (!writer_waiting_ || !writer_ready()) return false;
        writer_signals_.fetch_add(1, std::memory_order_release);
        return writer_parked_;
    }
    // The window, the list's end or the stop changed: spinning workers look again.
    void opened() { openings_.fetch_add(1, std::memory_order_release); }
    void put(DocumentResult result) {
        awaited_arrived_ = awaited_arrived_ || result.index == awaited_;
        inbox_.push_back(std::move(result));
    }

    // A whole run (or what is left of the list) starts inside the window.
    bool run_fits() const {
        return window_end_ >= std::uint64_t{next_} + std::min(run_length_, limit_ - std::min(limit_, next_));
    }

    std::mutex mutex_;
    std::condition_variable room_;     // the window opened for a run
    std::condition_variable arrived_;  // the awaited document came, or the inbox filled
    std::uint32_t next_ = 0;
    std::uint32_t limit_;
    std::uint64_t window_end_;
    std::uint64_t window_;
    std::uint32_t run_length_;
    std::uint32_t writer_batch_;
    std::uint32_t inbox_limit_;
    std::uint32_t workers_;
    bool spin_;
    std::uint32_t take_waiting_ = 0;
    std::uint32_t awaited_ = 0;
    std::size_t held_ = 0;
    bool awaited_arrived_ = false;
    bool writer_waiting_ = false;  // spinning or parked
    bool writer_parked_ = false;
    bool stop_ = false;
    std::atomic<std::uint64_t> openings_{0};
    std::atomic<std::uint64_t> writer_signals_{0};
    std::vector<DocumentResult> inbox_;
    std::vector<std::vector<Pending>> spent_;  // per producer
};

// Stops the hand-off when its scope is left by an exception, and counts the worker out on
// every way.
struct WorkerExit {
    Handoff& handoff;
    int exceptions = std::uncaught_exceptions();
    ~WorkerExit() {
        if (std::uncaught_exceptions() > exceptions) handoff.stop();
        handoff.worker_ended();
    }
};

struct SendCounters {
    std::atomic<std::uint64_t> wait_ns{0};
    std::atomic<std::uint64_t> count{0};
    std::atomic<std::uint64_t> blocked{0};
};

// A producer thread's loop: the next run in order, each document rendered, its runs shaped for
// the writer, and delivered with the delivery timed (the last of a run with the take of the next,
// which waits when the window is closed, as a send into a full channel would); a producer that
// fails stops the others.
void produce(std::uint32_t producer, Handoff& handoff, SendCounters& sends, const WorkerRender& worker,
             const pdf::RunPreshaper& preshaper) {
    const WorkerExit exit{handoff};
    std::vector<Pending> spent;
    std::optional<DocumentResult> last;
    const auto count_send = [&](Clock::time_point started) {
        const std::uint64_t waited = elapsed_ns(started);
        sends.wait_ns.fetch_add(waited, std::memory_order_relaxed);
        sends.count.fetch_add(1, std::memory_order_relaxed);
        if (waited > 1000000) sends.blocked.fetch_add(1, std::memory_order_relaxed);
    };
    for (;;) {
        const bool delivering = last.has_value();
        const Clock::time_point take_started = Clock::now();
        const std::optional<Handoff::Run> run = handoff.take(producer, std::move(last), spent);
        if (delivering) count_send(take_started);
        last.reset();
        spent.clear();
        if (!run) break;
        if (worker.taken) worker.taken(run->first, run->end);
        for (std::uint32_t index = run->first; index < run->end; ++index) {
            DocumentResult message{index, producer, {}, {}};
            auto rendered = [&]() -> Result<RenderedDocument, engine::EngineError> {
                TRY(engine::unless_stopped());
                return worker.render(index);
            }();
            if (rendered.is_ok()) {
                message.shaped_runs = preshaper.shape(rendered.value().document.pages);
                message.result = std::move(rendered).value();
            } else {
                message.result = std::move(rendered).error();
            }
            if (index + 1 == run->end) {
                last = std::move(message);
                break;
            }
            const Clock::time_point send_started = Clock::now();
            const bool more = handoff.deliver(std::move(message));
            count_send(send_started);
            if (!more) break;
        }
    }
}

bool timing_requested() {
    const char* value = std::getenv("QUILLMARK_TIMING");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

std::uint32_t pipeline_buffer_capacity(std::uint32_t workers) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{4} * workers, kMaxSpawnWorkers));
}

std::uint32_t pipeline_run_length(std::uint32_t count, std::uint32_t workers) {
    workers = std::max<std::uint32_t>(1, workers);
    // A quarter of each worker's share at most, so that the last runs spread over the workers, and
    // room in the window for a run per worker and one more, so that a worker takes its next run
    // while the writer still writes its last.
    const std::uint32_t share = count / workers / 4;
    const std::uint32_t room = (pipeline_buffer_capacity(workers) - 1) / (workers + 1);
    return std::max<std::uint32_t>(1, std::min(share, room));
}

std::string format_pipeline_duration(std::uint64_t nanoseconds) {
    struct Unit {
        double scale;
        const char* name;
    };
    static constexpr Unit kUnits[] = {{1e9, "s"}, {1e6, "ms"}, {1e3, "\u00b5s"}};
    const double value = static_cast<double>(nanoseconds);
    char text[64];
    for (const Unit& unit : kUnits) {
        if (value >= unit.scale) {
            std::snprintf(text, sizeof text, "%.2f%s", value / unit.scale, unit.name);
            return text;
        }
    }
    std::snprintf(text, sizeof text, "%.2fns", value);
    return text;
}

Result<OrderedRun, engine::EngineError> write_in_order(StreamingWriter& writer, std::uint32_t count,
                                                       const WorkerRenders& make_render, SpillRun* spill) {
    OrderedRun run;
    const std::uint32_t workers = spawn_worker_count();
    run.workers = std::max<std::uint32_t>(1, std::min(workers, count));
    run.capacity = pipeline_buffer_capacity(workers);
    const std::uint32_t capacity = run.capacity;
    // With C - 1 documents started ahead of the next one to write, the reorder buffer holds at most
    // C - 1, the next one included.
    Handoff handoff(count, spill ? std::nullopt : std::optional<std::uint32_t>(capacity - 1),
                    pipeline_run_length(count, run.workers), capacity, run.workers);
    SendCounters sends;
    const pdf::RunPreshaper preshaper = writer.run_preshaper();

    std::optional<std::string> spawn_error;
    ScopedThreads threads;
    // On every way out, before the threads are joined: no producer may wait for a window.
    struct Shutdown {
        Handoff& handoff;
        ~Shutdown() { handoff.stop(); }
    } shutdown{handoff};
    for (std::uint32_t k = 0; k < run.workers && !spawn_error; ++k) {
        auto spawned = threads.spawn([&, k] { produce(k, handoff, sends, make_render(), preshaper); });
        if (spawned.is_err()) spawn_error = spawned.error();
    }
    // The shutdown guard stops and joins the producers already started.
    if (spawn_error) throw Panic(*spawn_error);
    // The producers take the cores this call may use: the writer starts no threads of its own.
    const WorkerCountOverride writer_threads(1);

    std::map<std::uint32_t, Pending> pending;
    std::optional<std::pair<std::uint32_t, engine::EngineError>> failure;
    std::uint32_t next = 0;
    const auto unfinished = [&] { return next < count && (!failure || next < failure->first); };
    // The smallest failing document decides, as if the documents were rendered in order.
    const auto record_failure = [&](std::uint32_t index, engine::EngineError error) {
        if (failure && failure->first <= index) return;
        failure.emplace(index, engine::in_document(index, std::move(error)));
        handoff.end_after(index);
    };
    std::vector<DocumentResult> arrived;
    std::vector<Pending> spent;
    // What is ready is written after each arrival, as if it had come alone.
    const auto write_ready = [&] {
        for (auto it = pending.find(next); it != pending.end() && unfinished(); it = pending.find(next)) {
            Pending entry = std::move(it->second);
            pending.erase(it);
            if (entry.spilled) {
                auto restored = spill->read(*entry.spilled);
                if (restored.is_err()) {
                    record_failure(next, engine::EngineError{engine::Io{restored.error()}});
                    return;
                }
                entry.document.document = std::move(restored).value();
            }
            run.pages = saturating_add(run.pages, rendered_page_count(entry.document));
            const Clock::time_point write_started = Clock::now();
            auto written = writer.write(entry.document, next, &entry.shaped_runs);
            run.write_ns += elapsed_ns(write_started);
            if (written.is_err()) {
                record_failure(next, std::move(written).error());
                return;
            }
            ++next;
            spent.push_back(std::move(entry));
        }
    };
    while (unfinished()) {
        // The documents behind the next one are not waited for once the call is to stop.
        if (stop_requested()) {
            record_failure(next, engine::EngineError{engine::Cancelled{}});
            break;
        }
        arrived.clear();
        const Clock::time_point receive_started = Clock::now();
        auto received = handoff.receive(next, pending.size(), arrived);
        while (received == Handoff::Received::Timeout) received = handoff.receive(next, pending.size(), arrived);
        run.recv_wait_ns += elapsed_ns(receive_started);
        if (received == Handoff::Received::Disconnected) {
            run.closed = true;
            break;
        }
        for (DocumentResult& message : arrived) {
            if (auto* error = std::get_if<engine::EngineError>(&message.result)) {
                record_failure(message.index, std::move(*error));
                continue;
            }
            Pending parked{std::get<RenderedDocument>(std::move(message.result)), std::nullopt,
                           std::move(message.shaped_runs), message.producer};
            // Behind a slow document the excess goes to disk; a document the format cannot hold
            // stays in memory.
            if (spill && pending.size() + 1 >= capacity && message.index != next) {
                auto spilled = spill->write(parked.document.document);
                if (spilled.is_ok()) {
                    parked.spilled = std::move(spilled).value();
                    parked.document.document = canvas::Document{};
                    // The writer shapes a parked document itself, so that nothing of it stays behind.
                    parked.shaped_runs.clear();
                } else if (within_spill_limits(parked.document.document)) {
                    record_failure(message.index, engine::EngineError{engine::Io{spilled.error()}});
                    continue;
                }
            }
            pending.emplace(message.index, std::move(parked));
            run.pending_max = std::max<std::uint64_t>(run.pending_max, pending.size());
            write_ready();
        }
        // The window opens once for what this turn wrote.
        if (!spent.empty()) handoff.written(next, spent);
    }
    pending.clear();
    handoff.stop();
    rethrow_failure(threads.join_all());
    if (failure) return make_err(std::move(failure->second));
    run.send_wait_ns = sends.wait_ns.load();
    run.send_count = sends.count.load();
    run.send_blocked = sends.blocked.load();
    return run;
}

Result<std::uint64_t, engine::EngineError> run_parallel_pipeline(const engine::PdfEngine& engine,
                                                                const DocumentRenderer& renderer,
                                                                std::span<const std::string> htmls,
                                                                std::string_view css, pdf::PdfSink& sink) {
    const Clock::time_point started = Clock::now();
    const PreparedStyle prepared = renderer.prepare(css, std::nullopt);
    if (!prepared.first_template_page_size) return make_err(engine::EngineError{engine::NoPageTemplate{}});
    StreamingWriter writer = TRY(StreamingWriter::begin(engine, sink, *prepared.first_template_page_size));
    if (htmls.empty()) return make_err(engine::EngineError{engine::NoDocuments{}});
    const bool replay = engine.built.settings.jit_mode == engine::JitMode::Replay;
    // Plain mode: the whole pipeline. Replay: the pages rebuilt from the compiled output.
    const DocumentRender& render = replay ? prepared.replay : prepared.render;
    const auto count = static_cast<std::uint32_t>(htmls.size());
    std::unique_ptr<SpillRun> spill;
    if (replay) {
        if (const std::optional<std::string> parent = spill_parent_from_environment()) {
            auto created = SpillRun::create(*parent);
            if (created.is_err()) return make_err(engine::EngineError{engine::Io{created.error()}});
            spill = std::move(created).value();
        }
    }
    const OrderedRun run = TRY(write_in_order(writer, count, [&]() -> WorkerRender {
        return {[&](std::uint32_t index) { return render(index, htmls[index]); }, {}};
    }, spill.get()));
    if (run.closed) return make_err(io_error(replay ? "jit batch channel closed unexpectedly" : "receiving on a closed channel"));

    if (spill && engine.built.jit_log) {
        engine.built.jit_log->write_line(trace::JsonLine("jit.spill")
                                             .number("files", spill->files_written())
                                             .number("bytes", spill->bytes_written())
                                             .finish());
    }
    if (!replay && timing_requested()) {
        const std::string line = "[quillmark] parallel pipeline: recv_wait=" + format_pipeline_duration(run.recv_wait_ns) +
                                 " write_time=" + format_pipeline_duration(run.write_ns) + "\n";
        std::fputs(line.c_str(), stderr);
    }
    const std::uint64_t bytes = TRY(std::move(writer).finish());
    if (trace::EventLog* perf = engine.built.perf_log.get(); perf != nullptr && !replay) {
        perf->log_span("batch.recv_wait", std::nullopt, as_ms(run.recv_wait_ns));
        perf->log_span("batch.send_wait", std::nullopt, as_ms(run.send_wait_ns));
        perf->log_span("batch.write_time", std::nullopt, as_ms(run.write_ns));
        perf->log_span("batch.total", std::nullopt, as_ms(elapsed_ns(started)));
        perf->log_counts("batch", std::nullopt,
                         {{"bytes", bytes},
                          {"docs", count},
                          {"buffer_cap", run.capacity},
                          {"send_count", run.send_count},
                          {"send_blocked", run.send_blocked},
                          {"pending_max", run.pending_max}});
    }
    return bytes;
}

}  // namespace qm::batch
