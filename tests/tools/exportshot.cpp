// exportshot OUT.xlsx TRACE: exports one trace as a workbook, offscreen, exactly as a trace
// window's save does with the spreadsheet option (the main window's export sequence). TRACE is
// a SOR file or "gen:N", a generated long-haul trace of N points. A name ending in ".xls" is
// written as ".xlsx". The workbook is written whole or not at all; exit code 0 when it was
// written, 1 when not (with the reason), 2 for bad arguments.
#include <QApplication>
#include <QStatusBar>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/sd_Main.h"
#include "model/SorData.h"
#include "tools/ToolTrace.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: exportshot OUT.xlsx FILE|gen:POINTS\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    TSorData trace;
    std::string error;
    if (!LoadToolTrace(trace, argv[2], error)) {
        std::fprintf(stderr, "exportshot: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    TfrmMain frame;
    if (!frame.ExportTraceToExcel(&trace, argv[1])) {
        QApplication::processEvents();
        std::fprintf(stderr, "exportshot: the workbook could not be written to %s: %s\n", argv[1],
                     frame.statusBar()->currentMessage().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
