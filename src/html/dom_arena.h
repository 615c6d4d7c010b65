#pragma once
// A pool for the nodes, child lists and text that one parse makes. Small blocks are cut from
// chunks and recycled through per-size free lists; the pool frees its chunks when the last
// block taken from it is given back, so parsed nodes may outlive the parse. Like the DOM it
// serves, a pool is used by one thread at a time, so its counts are plain integers.

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Free and not yet used bytes are poisoned, so the sanitizer still sees a use after free of a
// pooled node.
#define QM_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QM_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QM_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define QM_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace qm::html {

class NodeArena {
public:
    // A new pool holding one reference for its creator.
    static NodeArena* create() { return new NodeArena(); }
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // Blocks aligned to kGranule bytes.
    void* allocate(std::size_t bytes) {
        if (bytes > kMaxPooledBytes) return ::operator new(bytes);
        const std::size_t size = round_up(bytes);
        FreeBlock*& head = free_[size / kGranule - 1];
        if (head != nullptr) {
            FreeBlock* block = head;
            head = block->next;
            QM_ARENA_UNPOISON(block, size);
            return block;
        }
        if (static_cast<std::size_t>(end_ - next_) < size) return allocate_from_new_chunk(size);
        void* block = next_;
        next_ += size;
        QM_ARENA_UNPOISON(block, size);
        return block;
    }
    void deallocate(void* block, std::size_t bytes) noexcept {
        if (bytes > kMaxPooledBytes) {
            ::operator delete(block);
            return;
        }
        push_free(block, round_up(bytes));
    }

    void retain() noexcept { ++refs_; }
    // Frees the pool when this was the last reference.
    void release() noexcept {
        if (--refs_ == 0) delete this;
    }

    static constexpr std::size_t kGranule = 16;

    // Frees the chunks kept for later parses; how many there were. A caller that has let a long
    // document's tree go calls it, so that the chunks are not kept beside the pages it writes.
    static std::size_t release_cached_chunks();

private:
    NodeArena() = default;
    ~NodeArena();

    // Blocks above this size go straight to the global heap.
    static constexpr std::size_t kMaxPooledBytes = 512;
    static constexpr std::size_t kClassCount = kMaxPooledBytes / kGranule;
    // Chunks start small (a binding fragment parses a few nodes) and double up to the cap.
    static constexpr std::size_t kFirstChunkBytes = 2048;
    static constexpr std::size_t kMaxChunkBytes = 256 * 1024;
    // Full-size chunks kept for reuse by later parses, all threads together: 4 MiB. What is
    // cached stays allocated while the document is laid out and written, so a long document's
    // nodes beyond it are given back rather than kept beside its pages.
    static constexpr std::size_t kMaxCachedChunks = 16;

    struct FreeBlock {
        FreeBlock* next;
    };

    // At least one granule, so that a free block can hold its link.
    static constexpr std::size_t round_up(std::size_t bytes) noexcept {
        return bytes <= kGranule ? kGranule : (bytes + kGranule - 1) & ~(kGranule - 1);
    }

    void* allocate_from_new_chunk(std::size_t size);
    static std::unique_ptr<std::byte[]> new_chunk(std::size_t bytes);
    void push_free(void* block, std::size_t size) noexcept {
        auto* free_block = static_cast<FreeBlock*>(block);
        FreeBlock*& head = free_[size / kGranule - 1];
        QM_ARENA_UNPOISON(free_block, sizeof(FreeBlock));
        free_block->next = head;
        head = free_block;
        QM_ARENA_POISON(reinterpret_cast<std::byte*>(block) + sizeof(FreeBlock), size - sizeof(FreeBlock));
    }

    std::array<FreeBlock*, kClassCount> free_{};
    struct Chunk {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t size = 0;
    };

    std::vector<Chunk> chunks_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t next_chunk_bytes_ = kFirstChunkBytes;
    std::size_t refs_ = 1;
};

// A standard allocator over an optional pool: without one it is the global heap, so nodes made
// outside the parser have the same types. Every block holds a reference to its pool. Copies of
// a container go to the heap: a copy may be kept by something that outlives the DOM or is
// shared between threads (a compiled template), which must never touch the pool.
template <typename T>
class ArenaAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    ArenaAllocator() noexcept = default;
    explicit ArenaAllocator(NodeArena* arena) noexcept : arena_(arena) {}
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) noexcept : arena_(other.arena()) {}

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= NodeArena::kGranule);
        if (arena_ == nullptr) return std::allocator<T>().allocate(n);
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        void* block = arena_->allocate(n * sizeof(T));
        arena_->retain();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t n) noexcept {
        if (arena_ == nullptr) {
            std::allocator<T>().deallocate(block, n);
            return;
        }
        arena_->deallocate(block, n * sizeof(T));
        arena_->release();
    }

    ArenaAllocator select_on_container_copy_construction() const noexcept { return ArenaAllocator(); }
    NodeArena* arena() const noexcept { return arena_; }
    friend bool operator==(const ArenaAllocator& a, const ArenaAllocator& b) noexcept { return a.arena_ == b.arena_; }

private:
    NodeArena* arena_ = nullptr;
};

}  // namespace qm::html
