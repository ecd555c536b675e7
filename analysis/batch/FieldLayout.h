// Where the batch dialogs put their rows of edit boxes: from a start point, each box beside the
// last one with 7 pixels between them, wrapping to a new row when the next box would reach the
// last 10 pixels of the area; each label as wide as its box, 14 pixels above it.
#pragma once

#include <vector>

struct TFieldPlace {
    int Left, Top; // the edit box
    int LabelTop;  // its label (at the box's left)
};

struct TFieldLayout {
    std::vector<TFieldPlace> Places;
    // The largest left reached after a box (its right edge + 7): the width the boxes need.
    int MaxLeft = 0;
};

// count boxes of editWidth x editHeight in an area areaWidth wide, starting at (left, top),
// rows rowStep apart.
TFieldLayout LayOutFields(int count, int areaWidth, int left, int top, int editWidth, int editHeight, int rowStep);
