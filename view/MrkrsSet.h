// The owned list of markers of a drawing surface, with the look-ups the surface needs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "view/Marker.h"

class TMarkersSet {
public:
    TMarkersSet();
    explicit TMarkersSet(int count);
    ~TMarkersSet();
    TMarkersSet(const TMarkersSet&) = delete;
    TMarkersSet& operator=(const TMarkersSet&) = delete;

    std::vector<std::unique_ptr<TMarker>> Items;
    int ReadyForDrawing = 0;

    // Grows with new markers (ready for drawing, Index = their place) or deletes from the end.
    void SetMarkersCount(int n);
    int GetMarkersCount() const { return int(Items.size()); }
    TMarker* GetMarker(int i) const;
    // The first visible marker, in index order, whose position lies within position ± tolerance.
    TMarker* FindMarkerAtPosition(int32_t position, int32_t tolerance) const;
    // The first visible marker above index i, the last visible one below it; null when none.
    TMarker* GetNextMarker(int i) const;
    TMarker* GetPrevMarker(int i) const;
    void SetReadyForDrawing();
};
