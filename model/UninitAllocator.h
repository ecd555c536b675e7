// An allocator for vectors of plain values that a read fills whole: growing such a vector
// without a value (resize(n), or the constructor with a count) leaves the new values unset
// instead of clearing them first. Code that needs zero values asks for them (resize(n, 0),
// assign(n, 0)). A block of nearly whole huge pages is taken in huge pages, so that a large
// trace read into it costs a few page faults instead of one per 4 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <type_traits>
#include <utility>

template <class T> class TUninitAllocator : public std::allocator<T> {
public:
    template <class U> struct rebind { using other = TUninitAllocator<U>; };

    // A block of nearly whole huge pages (a trace of a million points) is taken in huge pages:
    // one page fault maps it instead of one per 4 KiB page.
    T* allocate(std::size_t n) {
        if (n > std::size_t(PTRDIFF_MAX) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (const std::size_t huge = HugeSize(bytes)) {
            if (void* p = std::aligned_alloc(kHugePage, huge)) {
                ::madvise(p, huge, MADV_HUGEPAGE);
                return static_cast<T*>(p);
            }
            throw std::bad_alloc();
        }
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (HugeSize(n * sizeof(T)))
            std::free(p);
        else
            std::allocator<T>::deallocate(p, n);
    }

    TUninitAllocator() = default;
    template <class U> TUninitAllocator(const TUninitAllocator<U>&) noexcept {}

    // Default-initialisation: nothing for a plain value.
    template <class U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

private:
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;
    static constexpr std::size_t kHugeLimit = std::size_t(1) << 40; // beyond any trace
    // The size taken for a block of the given bytes in huge pages, or 0 when rounding it up to
    // whole huge pages would waste more than an eighth of it.
    static constexpr std::size_t HugeSize(std::size_t bytes) {
        const std::size_t huge = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        return bytes >= kHugePage / 2 && bytes <= kHugeLimit && huge - bytes <= bytes / 8 ? huge : 0;
    }
};
