// A reflectometer of the newer generation (model 650, start program 108, a module with lasers
// of 1310 and 1550 nm) that serves its measurement commands on a test fibre of 20 km: what the
// measurement tests measure and what instsim --measure serves.
#pragma once

#include <list>
#include <mutex>
#include <string>

#include "sim/SimDsp.h"
#include "sim/SimMeasure.h"
#include "sim/SimServer.h"
#include "synth/SynthTrace.h"

// The module's EEPROM text and the processor's identity text.
extern const std::string kSimModuleText;
extern const std::string kSimIdentityText;

// A fibre of 20 km: a 0.3 dB splice at 5 km, a 0.5 dB connector of -45 dB at 12 km, the end at
// 20 km.
TSynthDescription SimTestFibre();

// The measurement side: generation 0 (start program 100) drives the DAC, 1 (104) and 2 (108) the
// block commands; with fibre the test fibre, else darkness.
TSimMeasureSetup SimReflectometerSetup(int generation, bool fibre);

// One such reflectometer (generation 2, with the fibre) per connection of a server: processor,
// EEPROM and measurement. Its identity replaces the model, serial number and version of the
// server's configuration.
struct TServedReflectometers {
    std::mutex lock;
    std::list<TSimDsp> dsps;
    std::list<TSimMeasure> measures;
    // The faults of every measurement side served from here on.
    TSimMeasureFaults Faults;

    TSimServer::TInstrumentSetup Setup();
};
