// A list of small pictures of one size, drawn with their transparent pixels left out (the
// event strip's icons). Each picture is kept as runs of equal colour per row, so drawing one
// costs a few short lines on any canvas.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "view/Canvas.h"

class TImageList {
public:
    TImageList(int width = 16, int height = 16);

    int Width;
    int Height;

    int Count() const { return int(pictures.size()); }
    // Adds a picture given as rows of characters: ' ' and '.' are transparent, every other
    // character is looked up in colours (a character missing there is transparent too). Rows
    // and columns beyond Height and Width are ignored. Returns the new picture's index.
    int Add(const std::vector<std::string>& rows, const std::map<char, TColor>& colours);
    // Picture index with its top-left corner at (x, y); the canvas pen is kept.
    void Draw(TCanvas* canvas, int x, int y, int index) const;

private:
    struct TRun {
        int Row, First, Last; // inclusive columns
        TColor Color;
    };
    std::vector<std::vector<TRun>> pictures;
};
