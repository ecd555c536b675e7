// The plain state of the main window that the other parts of the program read and write
// directly (TfrmMain derives from it): the preferences and colours, the measurement state (the
// series counters are its TMeasureSeries base, which the measurement session works on), the
// flags the trace windows share and the command-line state. Kept apart from the widgets so that
// the start-up and close sequences and the enabling rules run without them.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/base/RefPreferences.h"
#include "app/CommandLine.h"
#include "host/device/MeasureSession.h"
#include "model/SorString.h"

class TfrmChild;

struct TMainState : TMeasureSeries {
    TRefColors Colors;           // the 11 colours of the trace view elements
    TRefPreferences Preferences; // the user preferences

    int32_t FirstActivation = 0; // 1 while the one-time work of the first activation is pending
    int32_t Connected = 0;       // 1 after a successful connection to the instrument
    int32_t ConnectTried = 0;    // 1 once a connection has been attempted at start
    // 1 while a measurement thread runs; written by that thread.
    std::atomic<int32_t> Measuring{0};
    TString TraceNameFormat; // name of a measured trace, text 2520 ("meas%02d.sor")
    int32_t AutoStart = 0;   // the command line held "/AUTO"
    int32_t NoToAll = 0;     // no-to-all answer of the trace windows' save questions
    // Zero-level correction of the trace windows, read by the measurement thread.
    std::atomic<int32_t> CorrectZero{0};
    uint8_t SavedAsOnce = 0;         // a numbered trace has been saved under a chosen name
    uint8_t ExcelExport = 0;         // key excel of section common of Vantrel.ini
    int32_t OverviewDragging = 0;    // the mouse button is held on the thumbnail
    TfrmChild* MeasChild = nullptr;  // the trace window that receives measurements; not owned
    TCommandLineOptions CommandLine; // "-n", "-p", "-s", "-h"

    // The command-line state, the series and measurement counters and the flags back to 0, as
    // the main window's constructor leaves them.
    void ClearRunState();
};
