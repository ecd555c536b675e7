/*
 * Owns the markers of one surface in index order and answers the look-ups that TMarkersBox needs:
 * by index, by nearby position and by nearest visible neighbour. Each marker's Index equals its
 * place in Items because markers are only appended or removed from the end.
 */
#include "view/MrkrsSet.h"

TMarkersSet::TMarkersSet() = default;

TMarkersSet::TMarkersSet(int count) { SetMarkersCount(count); }

// Emptying the list destroys every marker.
TMarkersSet::~TMarkersSet() { SetMarkersCount(0); }

void TMarkersSet::SetMarkersCount(int n) {
    // A negative count empties the list.
    if (n < 0) n = 0;
    if (n == GetMarkersCount()) return;
    for (int i = GetMarkersCount(); i < n; ++i) {
        auto m = std::make_unique<TMarker>();
        m->Index = i;
        // New markers can draw at once, whatever ReadyForDrawing of the set says.
        m->SetReadyForDrawing();
        Items.push_back(std::move(m));
    }
    while (GetMarkersCount() > n) Items.pop_back();
}

TMarker* TMarkersSet::GetMarker(int i) const {
    if (i < 0 || i >= GetMarkersCount()) return nullptr;
    return Items[size_t(i)].get();
}

TMarker* TMarkersSet::FindMarkerAtPosition(int32_t position, int32_t tolerance) const {
    // 64-bit bounds so position ± tolerance cannot wrap near the int32 limits.
    int64_t from = int64_t(position) - tolerance;
    int64_t to = int64_t(position) + tolerance;
    for (const auto& m : Items)
        if (m->GetVisible() && m->GetPosition() >= from && m->GetPosition() <= to) return m.get();
    return nullptr;
}

TMarker* TMarkersSet::GetNextMarker(int i) const {
    // i = -1 or below starts at index 0, so any i below the list searches it whole.
    for (int k = i < -1 ? 0 : i + 1; k < GetMarkersCount(); ++k)
        if (Items[size_t(k)]->GetVisible()) return Items[size_t(k)].get();
    return nullptr;
}

TMarker* TMarkersSet::GetPrevMarker(int i) const {
    // An i beyond the count starts at the last marker.
    for (int k = (i > GetMarkersCount() ? GetMarkersCount() : i) - 1; k >= 0; --k)
        if (Items[size_t(k)]->GetVisible()) return Items[size_t(k)].get();
    return nullptr;
}

void TMarkersSet::SetReadyForDrawing() {
    ReadyForDrawing = 1;
    for (auto& m : Items) m->SetReadyForDrawing();
}
