#include "html/dom_arena.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace qm::html {

// Chunks come from plain new[], which aligns for any granule-sized block.
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= NodeArena::kGranule);

namespace {

// Full-size chunks of finished pools, kept for the next parse: a large document would otherwise
// have every page of its pool faulted in afresh, which costs more than the parse itself. Shared
// by all threads and bounded.
struct ChunkCache {
    std::mutex mutex;
    std::vector<std::unique_ptr<std::byte[]>> chunks;
};

// Never destroyed: a pool may be released by a static destructor after this one would have run.
ChunkCache& chunk_cache() {
    static ChunkCache* const cache = new ChunkCache();
    return *cache;
}

}  // namespace

NodeArena::~NodeArena() {
    std::size_t keep = 0;
    for (Chunk& chunk : chunks_) {
        QM_ARENA_UNPOISON(chunk.bytes.get(), chunk.size);
        if (chunk.size == kMaxChunkBytes) ++keep;
    }
    if (keep == 0) return;
    ChunkCache& cache = chunk_cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (Chunk& chunk : chunks_) {
        if (chunk.size != kMaxChunkBytes || cache.chunks.size() >= kMaxCachedChunks) continue;
        cache.chunks.push_back(std::move(chunk.bytes));
    }
}

std::size_t NodeArena::release_cached_chunks() {
    std::vector<std::unique_ptr<std::byte[]>> released;
    {
        ChunkCache& cache = chunk_cache();
        std::lock_guard<std::mutex> lock(cache.mutex);
        released.swap(cache.chunks);
    }
    return released.size();
}

std::unique_ptr<std::byte[]> NodeArena::new_chunk(std::size_t bytes) {
    if (bytes == kMaxChunkBytes) {
        ChunkCache& cache = chunk_cache();
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (!cache.chunks.empty()) {
            std::unique_ptr<std::byte[]> chunk = std::move(cache.chunks.back());
            cache.chunks.pop_back();
            return chunk;
        }
    }
    return std::unique_ptr<std::byte[]>(new std::byte[bytes]);
}

void* NodeArena::allocate_from_new_chunk(std::size_t size) {
    // The unused tail of the old chunk joins a free list.
    const std::size_t tail = static_cast<std::size_t>(end_ - next_);
    if (tail >= kGranule) push_free(next_, std::min(tail, kMaxPooledBytes) / kGranule * kGranule);
    const std::size_t chunk_bytes = next_chunk_bytes_;
    next_chunk_bytes_ = std::min(next_chunk_bytes_ * 2, kMaxChunkBytes);
    chunks_.reserve(chunks_.size() + 1);
    chunks_.push_back(Chunk{new_chunk(chunk_bytes), chunk_bytes});
    next_ = chunks_.back().bytes.get();
    end_ = next_ + chunk_bytes;
    QM_ARENA_POISON(next_, chunk_bytes);
    void* block = next_;
    next_ += size;
    QM_ARENA_UNPOISON(block, size);
    return block;
}

}  // namespace qm::html
