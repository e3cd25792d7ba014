#pragma once

// Memory for large arrays that are filled once and whole: asked for in 2 MiB pages where the
// system offers them. Most of the cost of filling fresh memory is faulting it in, page by page;
// huge pages fault in 512 times less often. Small requests come from the heap as usual.

#include <cstddef>
#include <new>

namespace quillmark {

// At least `bytes` bytes, aligned for any object; throws std::bad_alloc when there are none.
void *AllocateLarge(size_t bytes);
// Gives back what AllocateLarge(bytes) gave, with the same `bytes`.
void FreeLarge(void *p, size_t bytes) noexcept;

// For containers whose large arrays are filled once: std::vector<T, TLargeAllocator<T>>.
template <class T> struct TLargeAllocator
{
    using value_type = T;

    TLargeAllocator() = default;
    template <class U> TLargeAllocator(const TLargeAllocator<U> &) {}

    T *allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T *p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }

    template <class U> friend bool operator==(const TLargeAllocator &, const TLargeAllocator<U> &)
    {
        return true;
    }
};

} // namespace quillmark
