/*
 * The wrap test runs after a box is placed, so the first box of every row is placed even when it
 * does not fit.
 */
#include "analysis/batch/FieldLayout.h"

#include <algorithm>

TFieldLayout LayOutFields(int count, int areaWidth, int left, int top, int editWidth, int editHeight, int rowStep) {
    TFieldLayout layout;
    const int rowStart = left;
    for (int i = 0; i < count; ++i) {
        // For a 21-pixel box, LabelTop is top - 10 - 4, which is 14 above the box.
        layout.Places.push_back({left, top, top - editHeight / 2 - 4});
        left += editWidth + 7;
        layout.MaxLeft = std::max(layout.MaxLeft, left);
        if (areaWidth - 10 < left + editWidth) {
            left = rowStart;
            top += rowStep;
        }
    }
    return layout;
}
