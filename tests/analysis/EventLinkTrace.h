// A small link for the event table tests: a fibre of 2000 points 20 time units apart with four
// key events: the start (0), a reflective connector (5000), a splice (12000) and a saturated
// reflective end (20000); its end-to-end loss, ORL and vendor attenuation threshold are set.
#pragma once

#include <memory>

#include "analysis/TraceBuilder.h"

inline std::unique_ptr<TSorData> EventLinkTrace() {
    auto s = TTraceBuilder().Segment(2000, 20).Fibre(2000, -10, 0.001).Build();
    AddKeyEvent(s.get(), 0, "0F9999", {0, 0, 200, 500, 0})->CMT = "start";
    auto* connector = AddKeyEvent(s.get(), 5000, "1F9999", {1000, 4800, 5300, 8000, 0});
    connector->ER = -45000;
    connector->EL = 300;
    connector->ACI = 350;
    connector->CMT = "connector";
    auto* splice = AddKeyEvent(s.get(), 12000, "0F9999", {9000, 11800, 12300, 15000, 0});
    splice->EL = 100;
    splice->ACI = 200;
    auto* end = AddKeyEvent(s.get(), 20000, "2E9999", {16000, 19800, 20500, 21000, 0});
    end->ER = -30000;
    end->EL = 4000;
    end->ACI = 250;
    s->KeyEvents->EEL = 5650;
    s->KeyEvents->ORL = 28500;
    s->QZVParams->CT = 300; // attenuation threshold 0.3 dB/km
    return s;
}
