// childshot [--size WIDTHxHEIGHT] [--regime NAME] [--event N] OUT.png SOURCE...: renders,
// offscreen, the main window with one trace window holding the traces of the sources (at most
// 8; more are refused by the window as the program refuses them) into a PNG: the trace panel
// with its markers, event strip and event information boxes, the view-area lines and status bar
// of the window, and the main window's trace list, thumbnail and value read-out. A SOURCE is a
// SOR file or "gen:N", a generated long-haul trace of N points, each further generated trace
// drawn 1.5 dB lower than the one before. NAME is one of length, approx, damping, reflection,
// deadzone, orl; --event N puts the markers on key event N of the first trace as the event table
// does.
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QSaveFile>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/math/EventMath.h"
#include "app/base/Ref.h"
#include "app/sd_Child.h"
#include "app/sd_Main.h"
#include "model/SorData.h"
#include "support/FrameControls.h"
#include "tools/ToolTrace.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: childshot [--size WIDTHxHEIGHT] [--regime NAME] [--event N] OUT.png FILE|gen:POINTS...\n");
    return 2;
}

bool ParseRegime(const char* name, TRefRegime& regime) {
    const struct {
        const char* name;
        TRefRegime regime;
    } names[] = {{"length", rgLength},         {"approx", rgApprox},     {"damping", rgDamping},
                 {"reflection", rgReflection}, {"deadzone", rgDeadZone}, {"orl", rgORL}};
    for (const auto& n : names)
        if (std::strcmp(name, n.name) == 0) {
            regime = n.regime;
            return true;
        }
    return false;
}

// The trace of a source; the k-th generated trace lies k x 1.5 dB lower, with markers of each
// event on the fibre before and after it and the attenuation before it, as the analysis gives
// them.
bool LoadTrace(TSorData& trace, const std::string& name, int generated, std::string& error) {
    if (!LoadToolTrace(trace, name, error)) return false;
    if (name.rfind("gen:", 0) != 0) return true;
    TSorBlockDataPoints1SF& set = *trace.DataPts->Sets->GetItem(0);
    for (uint16_t& raw : set.DSF) raw = uint16_t(std::min(65535, raw + 1500 * generated));
    trace.ResetLevels();
    const int count = trace.KeyEvents->Events->GetCount();
    for (int i = 1; i < count; ++i) {
        TSorBlockKeyEvents1E& e = *trace.KeyEvents->GetEvent(i);
        const int32_t before = e.EPT - trace.KeyEvents->GetEvent(i - 1)->EPT;
        const int32_t after = i + 1 < count ? trace.KeyEvents->GetEvent(i + 1)->EPT - e.EPT : before;
        e.ML[0] = e.EPT - before * 9 / 10;
        e.ML[1] = e.EPT - before / 10;
        e.ML[2] = e.EPT + after / 10;
        e.ML[3] = e.EPT + after * 9 / 10;
        ComputeLeadInAttenuation(&trace, &e);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int width = 1100, height = 760;
    TRefRegime regime = rgLength;
    int event = -1;
    int arg = 1;
    for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
        if (arg + 1 >= argc) return Usage();
        if (std::strcmp(argv[arg], "--size") == 0) {
            if (std::sscanf(argv[arg + 1], "%dx%d", &width, &height) != 2 || width < 400 || height < 300 ||
                width > 8000 || height > 8000)
                return Usage();
        } else if (std::strcmp(argv[arg], "--event") == 0) {
            char* end = nullptr;
            event = int(std::strtol(argv[arg + 1], &end, 10));
            if (*end || event < 0) return Usage();
        } else if (std::strcmp(argv[arg], "--regime") != 0 || !ParseRegime(argv[arg + 1], regime)) {
            return Usage();
        }
    }
    if (argc - arg < 2) return Usage();
    const char* out = argv[arg++];
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    TfrmMain frame;
    frame.Preferences.ShowEventBar = 1;
    frame.resize(width, height);
    FrameControl<QWidget>(frame, "panLeft")->show();
    frame.show();
    auto* child = new TfrmChild(&frame);
    int generated = 0;
    for (; arg < argc; ++arg) {
        auto ref = std::make_unique<TRef>(argv[arg]);
        std::string error;
        const bool isGenerated = std::strncmp(argv[arg], "gen:", 4) == 0;
        if (!LoadTrace(*ref->SorData, argv[arg], generated, error)) {
            std::fprintf(stderr, "childshot: %s: %s\n", argv[arg], error.c_str());
            return 1;
        }
        if (isGenerated) ++generated;
        child->AddRef(ref.release()); // a ninth trace is refused and deleted
    }
    child->setWindowTitle(QString::fromLocal8Bit(child->CurrentRef()->FileName.c_str()));
    child->showMaximized();
    QApplication::processEvents();
    child->RefBox->SetRegime(regime);
    child->RefreshReadouts(true);
    child->ResetView(false);
    if (event >= 0) child->SelectEvent(event, true, 1);
    QApplication::processEvents();
    const QImage picture = frame.grab().toImage();
    QSaveFile file(QString::fromLocal8Bit(out)); // a failed write leaves an old file alone
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "childshot: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
