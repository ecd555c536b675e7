// The spreadsheet export's messages on the main window, from whichever thread exports: on the
// GUI thread they are shown at once; from another thread (the measurement thread's export after
// a run) they are posted to the GUI thread with a queued call and the exporting thread goes on
// without waiting, since the GUI may itself be waiting for that thread. The export has logged
// them already.
#pragma once

#include <functional>
#include <string>

#include "analysis/export/ExcelExport.h"

class QMainWindow;

class TGuiExportLink : public TExcelExportLink {
public:
    // The window outlives every thread that exports through the link.
    explicit TGuiExportLink(QMainWindow* window) : window(window) {}
    // The status bar's simple text.
    void ShowStatus(const std::string& text) override;
    // name + " - " + text 3102 with caption 3001 and the error icon, through the prompter.
    void ShowWriteError(const std::string& name) override;

private:
    void OnGuiThread(std::function<void()> show);
    QMainWindow* window;
};
