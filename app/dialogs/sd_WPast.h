// The window paste: the other trace windows as lines with ticks. Ticking a line pastes that
// window's trace into this window as a comparison trace; unticking removes it again. The
// effects happen at once; the dialog only ends the choosing.
#pragma once

#include <QDialog>
#include <vector>

#include "app/dialogs/sd_WList.h"
#include "app/dialogs/sd_WPastCore.h"

class TfrmWndPast : public TWindowListDialog {
public:
    // others: one line per trace window except W, in the frame's order; comparisonNames: the
    // file names of W's traces from index 1 on; target carries the commands out (not owned).
    TfrmWndPast(QWidget* owner, std::vector<TWindowLine> others, const std::vector<std::string>& comparisonNames,
                TWndPastTarget* target);

    // The tick of a line changed (the user clicked it).
    void lbxWindowsClickCheck(int line);

    TWndPastCore Core;

private:
    void ShowTicks();
};
