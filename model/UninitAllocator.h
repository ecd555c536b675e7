// An allocator for vectors of plain values that a read fills whole: growing such a vector
// without a value (resize(n), or the constructor with a count) leaves the new values unset
// instead of clearing them first. Code that needs zero values asks for them (resize(n, 0),
// assign(n, 0)).
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class TUninitAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = TUninitAllocator<U>;
    };

    TUninitAllocator() = default;
    template <class U>
    TUninitAllocator(const TUninitAllocator<U>&) noexcept {}

    // Default-initialisation: nothing for a plain value.
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
