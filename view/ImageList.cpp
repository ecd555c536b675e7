/*
 * Keeps each picture as runs of one colour per row, built once from character rows, and draws a
 * run as a single one-pixel line on any canvas.
 */
#include "view/ImageList.h"

// Negative sizes become 0, which makes Add keep no pixels.
TImageList::TImageList(int width, int height) : Width(width < 0 ? 0 : width), Height(height < 0 ? 0 : height) {}

int TImageList::Add(const std::vector<std::string>& rows, const std::map<char, TColor>& colours) {
    std::vector<TRun> runs;
    for (int y = 0; y < int(rows.size()) && y < Height; ++y) {
        const std::string& row = rows[size_t(y)];
        int n = int(row.size()) < Width ? int(row.size()) : Width;
        for (int x = 0; x < n;) {
            auto c = colours.find(row[size_t(x)]);
            if (row[size_t(x)] == ' ' || row[size_t(x)] == '.' || c == colours.end()) {
                ++x;
                continue;
            }
            int last = x;
            while (last + 1 < n && row[size_t(last + 1)] == row[size_t(x)]) ++last;
            runs.push_back(TRun{y, x, last, c->second});
            x = last + 1;
        }
    }
    pictures.push_back(std::move(runs));
    return Count() - 1;
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index) const {
    if (!canvas || index < 0 || index >= Count()) return;
    TPen saved = canvas->Pen;
    for (const TRun& r : pictures[size_t(index)]) {
        // Every run is drawn solid with copy mode, whatever pen the caller had set.
        canvas->Pen = TPen{r.Color, 1, psSolid, pmCopy};
        canvas->MoveTo(x + r.First, y + r.Row);
        canvas->LineTo(x + r.Last + 1, y + r.Row); // the end pixel is left out
    }
    canvas->Pen = saved;
}
