#pragma once
// The parallel render pipeline: worker threads render the documents of a list while the calling
// thread writes them, in input order, through one streaming writer. Workers take runs of
// unstarted documents in order and start document i only while it is less than C - 1 documents
// ahead of the next one to write (C = min(4 × workers, 256)), so fewer than C rendered documents
// wait at any time, whatever the list's length. The bytes are those of the documents written one
// after another on one thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "batch/document_renderer.h"
#include "batch/document_writing.h"
#include "batch/spill_files.h"
#include "engine/engine_build.h"
#include "engine/engine_error.h"
#include "pdf/pdf_sink.h"

namespace qm::batch {

// How long the writing thread waits for a worker's result before it looks at its own state.
inline constexpr std::chrono::milliseconds kWorkerResultWait{25};

// The reorder window of W workers.
[[nodiscard]] std::uint32_t pipeline_buffer_capacity(std::uint32_t workers);

// A duration as the timing line prints it: two decimals in the largest unit among s, ms, µs and
// ns that the value reaches ("1.50ms", "12.00µs", "7.00ns").
[[nodiscard]] std::string format_pipeline_duration(std::uint64_t nanoseconds);

// Documents a worker takes at once: at most what leaves the window a run for every worker and
// one more, and few enough that every worker finds work in a short list.
[[nodiscard]] std::uint32_t pipeline_run_length(std::uint32_t count, std::uint32_t workers);

// One worker's render of document `index`. It is made on the worker's own thread and used by
// that thread alone, so it may hold the worker's state.
using IndexedRender = std::function<Result<RenderedDocument, engine::EngineError>(std::uint32_t index)>;
// Told of every run [first, end) the worker takes, on its thread, before it renders any of it;
// the schedule is not locked, so the runs of different workers may be told at once and out of
// order.
using RunTaken = std::function<void(std::uint32_t first, std::uint32_t end)>;
struct WorkerRender {
    IndexedRender render;
    RunTaken taken;  // may be empty
};
using WorkerRenders = std::function<WorkerRender()>;

// What an ordered run did, for its logs.
struct OrderedRun {
    std::uint32_t workers = 0;
    std::uint32_t capacity = 0;
    std::uint64_t pages = 0;
    std::uint64_t pending_max = 0;
    std::uint64_t recv_wait_ns = 0, write_ns = 0;
    std::uint64_t send_wait_ns = 0, send_count = 0, send_blocked = 0;
    bool closed = false;  // every worker ended before the last document arrived
};

// Documents 0 … count − 1 rendered by min(workers, count) threads (at least one) and written in
// order through the writer; the smallest failing document decides the error. With a spill run
// there is no window: documents waiting behind a slow one are parked on disk.
[[nodiscard]] Result<OrderedRun, engine::EngineError> write_in_order(StreamingWriter& writer, std::uint32_t count,
                                                                    const WorkerRenders& make_render, SpillRun* spill);

// Renders and writes every document; the byte count. The header is written before the list is
// looked at, so an empty list fails with "no documents provided to merge" after it. With the JIT
// mode replay each document is rebuilt from its compiled output. With the environment variable
// QUILLMARK_TIMING exactly "1", plain mode prints one timing line to standard error.
[[nodiscard]] Result<std::uint64_t, engine::EngineError> run_parallel_pipeline(const engine::PdfEngine& engine,
                                                                              const DocumentRenderer& renderer,
                                                                              std::span<const std::string> htmls,
                                                                              std::string_view css,
                                                                              pdf::PdfSink& sink);

}  // namespace qm::batch
