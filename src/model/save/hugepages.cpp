#include "model/save/hugepages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quillmark {

#if defined(__linux__)
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Below this a huge page would mostly stand empty.
constexpr size_t kLargeThreshold = size_t{4} << 20;

size_t Rounded(size_t bytes)
{
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

} // namespace
#endif

void *AllocateLarge(size_t bytes)
{
#if defined(__linux__)
    if (bytes >= kLargeThreshold) {
        // Mapped one huge page larger, then trimmed at both ends to start on a huge page: the
        // kernel backs an aligned range with huge pages only.
        const size_t size = Rounded(bytes);
        void *mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // A failure here is not retried on the heap: FreeLarge knows a large block by its size
        // alone.
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        {
            const auto start = reinterpret_cast<uintptr_t>(mapped);
            const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
            if (aligned != start)
                ::munmap(mapped, aligned - start);
            const uintptr_t end = start + size + kHugePage;
            if (end != aligned + size)
                ::munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
            ::madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
            return reinterpret_cast<void *>(aligned);
        }
    }
#endif
    return ::operator new(bytes);
}

void FreeLarge(void *p, [[maybe_unused]] size_t bytes) noexcept
{
    if (!p)
        return;
#if defined(__linux__)
    if (bytes >= kLargeThreshold) {
        ::munmap(p, Rounded(bytes));
        return;
    }
#endif
    ::operator delete(p);
}

} // namespace quillmark
