// The window list without widgets: one line per trace window, its text the file name of the
// window's first trace, kept in sorted order; the answer of Enter and double click; and the
// shortening of a long path to the width of a line.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A line of the window list and of the window paste list: the text (UTF-8) and the window, as
// its place in the list of windows the lines were made from (-1: none).
struct TWindowLine {
    std::string Text;
    int Window = -1;
};

// The lines in the list's order: by text, letters compared without case (ASCII), lines that
// compare equal in the order given.
std::vector<TWindowLine> SortedWindowLines(std::vector<TWindowLine> lines);
// Index of the first line whose text equals text, letters compared without case; -1 for none.
int FindLineIgnoringCase(const std::vector<TWindowLine>& lines, const std::string& text);
// The answer to Enter or a double click: mrOk when a line is selected, else mrCancel.
int ConfirmSelection(int selected);

// The path shortened to fit width (as widthOf measures it) by putting "..." in place of
// folders, from the first one after the root on ("/.../data/a.sor"), then ".../a.sor", at last
// the bare file name. A path that fits is given back as it is.
std::string MinimizeName(const std::string& path, int width, const std::function<int(const std::string&)>& widthOf);

class TWndListCore {
public:
    explicit TWndListCore(std::vector<TWindowLine> windows) : Lines(SortedWindowLines(std::move(windows))) {}

    // The window of a line; -1 for -1 (no selection) or a line that is not there.
    int WindowOf(int line) const;

    std::vector<TWindowLine> Lines;
};
