// A generated link of 0.2 dB/km (100 ns pulse, 1 m points, 26 km) with a 0.3 dB splice at 6 km
// and a reflective break of 6 dB at 12 km behind which the fibre goes on to its reflective end at
// 20 km. Its key events mark the break as the end and list the far end behind it, as other
// makers list what they see past the end: the start (0), the splice, the end event at the break
// and a reflective event at 20 km, each with the fibre's attenuation and no marker places.
#pragma once

#include <memory>

#include "analysis/TraceBuilder.h"
#include "synth/SynthTrace.h"

inline std::unique_ptr<TSorData> EventsBehindEndTrace() {
    auto s = std::make_unique<TSorData>();
    if (!BuildSynthTrace("pulse=100 spacing=1 length=26 front=-45 att=0.2 event=6,0.3 event=12,6,-30 end=20,-20", *s))
        return nullptr;
    AddKeyEvent(s.get(), 0, "1F9999");
    AddKeyEvent(s.get(), int32_t(s->DistanceToTime(6)), "0F9999")->SetACI(0.2);
    AddKeyEvent(s.get(), int32_t(s->DistanceToTime(12)), "1E9999")->SetACI(0.2);
    AddKeyEvent(s.get(), int32_t(s->DistanceToTime(20)), "1F9999")->SetACI(0.2);
    return s;
}
