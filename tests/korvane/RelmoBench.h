// A simulated reflectometer of the newer generation on an in-process link, the parameter
// sets the device tests measure with, and the instruments a loopback server serves.
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "host/abi/MeasParams.h"
#include "libs/korvane/RelmoPlus.h"
#include "sim/SimDsp.h"
#include "sim/SimIdentity.h"
#include "sim/SimInstrument.h"
#include "sim/SimLink.h"
#include "sim/SimMeasure.h"
#include "sim/SimServer.h"

inline const std::string kModuleText = "[Unit]\r\n"
                                       "SN=QZV\r\n"
                                       "ID=SMD/1.31/1.55\r\n"
                                       "OMSN=0421\r\n"
                                       "TL=2\r\n"
                                       "swG_5dB=5.21\r\n"
                                       "dM=0.8\r\n"
                                       "[SMD1.31]\r\n"
                                       "NW=1310\r\n"
                                       "[SMD1.55]\r\n"
                                       "NW=1550\r\n";

inline const std::string kIdentityText = "MFID=Relmo-650\nSN=QZV\nSR=2.1\nZ=0.13\nOVL=2\nTS=0\n$";

// A fibre of 20 km: a 0.3 dB splice at 5 km, a 0.5 dB connector of -45 dB at 12 km, the end at
// 20 km.
inline TSynthDescription TestFibre() {
    TSynthDescription d;
    d.Wavelength = 1550;
    d.Attenuation = 0.2;
    d.Level0 = -12;
    d.Events = {{5.0, 0.3, TSynthEvent::kNone, TSynthEvent::kNone}, {12.0, 0.5, -45.0, TSynthEvent::kNone}};
    d.EndKm = 20.0;
    d.EndReflectance = -14;
    d.Noise = false;
    return d;
}

struct TRelmoBench {
    // generation 0 (start program 100) drives the DAC; 1 (104) and 2 (108) the block commands.
    explicit TRelmoBench(int generation = 0, const std::string& identity = kIdentityText,
                         const std::string& module = kModuleText, bool fibre = false)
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

    static TSimMeasureSetup Setup(int generation, bool fibre) {
        TSimMeasureSetup s;
        s.Generation = generation;
        s.HasFibre = fibre;
        s.Fibre = TestFibre();
        s.DarkLevel = 0.2;
        return s;
    }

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

// One simulated instrument per connection of a server: processor, EEPROM and measurement.
struct TServedInstruments {
    std::mutex lock;
    std::list<TSimDsp> dsps;
    std::list<TSimMeasure> measures;

    TSimServer::TInstrumentSetup Setup() {
        return [this](TSimInstrument& instrument, int) {
            std::lock_guard<std::mutex> guard(lock);
            instrument.Identity.Model = 650;
            instrument.Identity.Serial = 123;
            instrument.Identity.Version = 108;
            TSimDsp& dsp = dsps.emplace_back();
            dsp.EepromKind = 2;
            dsp.SetModuleText(kModuleText);
            AddDspCommands(instrument, dsp, kIdentityText);
            measures.emplace_back(instrument, dsp, TRelmoBench::Setup(2, true));
        };
    }
};
