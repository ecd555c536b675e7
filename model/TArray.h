// The owning array of item pointers behind every list of sub-records of a block.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

template <class T> class TArray {
public:
    TArray() = default;
    explicit TArray(int n) : items(n > 0 ? size_t(n) : 0, nullptr) {}
    ~TArray() { Clear(); }
    TArray(const TArray&) = delete;
    TArray& operator=(const TArray&) = delete;

    void Clear() {
        if (owns)
            for (T* item : items) delete item;
        items.clear();
        items.shrink_to_fit();
    }

    int GetCount() const { return int(items.size()); }

    // Null for an empty list; an index at or beyond the count gives the last item.
    T* GetItem(int index) const {
        if (items.empty() || index < 0) return nullptr;
        return items[std::min(size_t(index), items.size() - 1)];
    }

    // New count n: the first min(count, n) items stay, new slots are null, items beyond n are
    // deleted when owning.
    void SetCount(int n) {
        size_t m = n > 0 ? size_t(n) : 0;
        if (owns)
            for (size_t i = m; i < items.size(); ++i) delete items[i];
        items.resize(m, nullptr);
    }

    void Add(T* item) { items.push_back(item); }

    // Replaces the item at index (the last one for an index beyond the end); nothing when empty.
    void SetItem(T* item, int index) {
        if (items.empty() || index < 0) return;
        size_t i = std::min(size_t(index), items.size() - 1);
        if (owns && items[i] != item) delete items[i];
        items[i] = item;
    }

    void Insert(T* item, int index) {
        size_t i = index < 0 ? 0 : std::min(size_t(index), items.size());
        items.insert(items.begin() + std::ptrdiff_t(i), item);
    }

    void Delete(int index) {
        if (items.empty()) return;
        size_t i = index < 0 ? 0 : std::min(size_t(index), items.size() - 1);
        if (owns) delete items[i];
        items.erase(items.begin() + std::ptrdiff_t(i));
    }

    // Gives up ownership of the items (the owner deletes them itself).
    bool owns = true;

private:
    std::vector<T*> items;
};
