// A simulated reflectometer of the newer generation on an in-process link and the parameter
// sets the device tests measure with.
#pragma once

#include <memory>
#include <string>

#include "host/abi/MeasParams.h"
#include "libs/korvane/RelmoPlus.h"
#include "sim/SimDsp.h"
#include "sim/SimIdentity.h"
#include "sim/SimInstrument.h"
#include "sim/SimLink.h"
#include "sim/SimMeasure.h"
#include "sim/SimReflectometer.h"
#include "sim/SimServer.h"

struct TRelmoBench {
    // generation 0 (start program 100) drives the DAC; 1 (104) and 2 (108) the block commands.
    explicit TRelmoBench(int generation = 0, const std::string& identity = kSimIdentityText,
                         const std::string& module = kSimModuleText, bool fibre = false)
        : link(instrument) {
        AddIdentityCommands(instrument);
        instrument.Identity.Model = 650;
        instrument.Identity.Serial = 123;
        instrument.Identity.Version = generation == 0 ? 100 : generation == 1 ? 104 : 108;
        dsp.EepromKind = generation == 2 ? 2 : 1;
        if (!module.empty()) dsp.SetModuleText(module);
        AddDspCommands(instrument, dsp, identity);
        // The measurement commands take over 0x00 from the processor's table.
        measure = std::make_unique<TSimMeasure>(instrument, dsp, Setup(generation, fibre));
        info.Version = instrument.Identity.Version;
        info.Serial = instrument.Identity.Serial; // as the program's own identification found it
    }

    static TSimMeasureSetup Setup(int generation, bool fibre) { return SimReflectometerSetup(generation, fibre); }

    int Attach() { return device.AttachDevice(&info, &link); }

    // A set the attached module accepts: range in ns of round trip, sampling and averaging.
    static TParametersMF Set(double rangeNs = 250000, int scaleAvr = 64, int avr = 1) {
        TParametersMF s;
        s.Model = 650;
        s.Unit = "SMD/1.31/1.55";
        s.LmaxNS = rangeNs;
        s.L1 = 0;
        s.L2 = rangeNs;
        s.Serial = 1;
        s.Takt = 2;
        s.Sum = 1;
        s.Pulse = 100;
        s.PulseNS = 100;
        s.ScaleAVR = uint16_t(scaleAvr);
        s.AVR = uint16_t(avr);
        s.NumLaser = 1;
        return s;
    }

    TSimInstrument instrument;
    TSimDsp dsp;
    std::unique_ptr<TSimMeasure> measure;
    TSimLink link;
    TQZVDevInfo info;
    TRelmoPlus device;
};
