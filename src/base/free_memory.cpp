#include "base/free_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qm {

void return_free_heap_pages() noexcept {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void map_large_blocks_apart() noexcept {
#if defined(__GLIBC__)
    static const bool set = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes)) == 1;
    (void)set;
#endif
}

}  // namespace qm
