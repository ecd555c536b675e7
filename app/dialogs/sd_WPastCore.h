// The window paste without widgets: the other trace windows as lines that can be ticked; a
// line is ticked while the window W (the one the dialog was opened for) holds a comparison
// copy of that window's trace. Ticking copies the line's trace into the main window's buffer
// and pastes it into W; unticking deletes that comparison trace from W again. The trace window
// carries the commands out through TWndPastTarget.
#pragma once

#include <string>
#include <vector>

#include "app/dialogs/sd_WListCore.h"

// What the dialog asks of the trace windows and the main window.
class TWndPastTarget {
public:
    virtual ~TWndPastTarget() = default;
    // The window of a line (TWindowLine::Window) copies its current trace into the main
    // window's buffer (command 501 of that window).
    virtual void CopyTrace(int window) = 0;
    // Whether W can paste the buffer now (W's state of command 502: false when W is full).
    virtual bool CanPaste() = 0;
    // W pastes the buffer as a comparison trace (command 502).
    virtual void PasteTrace() = 0;
    // File names of W's traces from index 1 on, in order.
    virtual std::vector<std::string> ComparisonNames() = 0;
    // Trace index (1 or more) of W is deleted: the main window's trace list selects line index,
    // W makes that trace current (command 508) and deletes it (command 503).
    virtual void DeleteComparison(int index) = 0;
    // W's panel stops taking the keyboard (the dialog is still open).
    virtual void DeactivateKeys() = 0;
};

class TWndPastCore {
public:
    // The other windows' lines (sorted as the list shows them); a line is ticked for each of
    // W's comparison names, the first line whose text equals it without regard to case.
    TWndPastCore(std::vector<TWindowLine> others, const std::vector<std::string>& comparisonNames,
                 TWndPastTarget* target);

    // The user changed the tick of line to ticked. Ticked: the line's window copies its trace
    // and W pastes it when it can, else the tick goes again. Unticked: W's first comparison
    // trace whose file name equals the line's text (case counts) is deleted; nothing when there
    // is none. Then W's panel lets the keyboard go. Returns the line's tick afterwards.
    bool ClickCheck(int line, bool ticked);

    std::vector<TWindowLine> Lines;
    std::vector<bool> Checked;

private:
    TWndPastTarget* target;
};
