// A reflectometer of the newer generation (model 650, start program 108, a module with lasers
// of 1310 and 1550 nm) that serves its measurement commands on a test fibre of 20 km: what the
// measurement tests measure and what instsim --measure serves.
#pragma once

#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimDsp.h"
#include "sim/SimMeasure.h"
#include "sim/SimServer.h"
#include "synth/SynthTrace.h"

// The folder of the simulated model's files, as a configured program has them next to it:
// Model.ini (MODEL=650 and its section), param650.ini (the ranges, resolutions, pulses,
// averaging choices and mode switches it offers, and its device settings) and laser650.ini (the
// choices last made for each laser).
inline std::string SimModelDir() { return VANTREL_SIM_MODEL_DIR; }

// The module's EEPROM text and the processor's identity text.
extern const std::string kSimModuleText;
extern const std::string kSimIdentityText;

// A fibre of 20 km as the laser of a wavelength sees it: 0.2 dB/km at 1550 nm (0.33 dB/km and a
// level 1 dB higher at 1310 nm), a 0.3 dB splice at 5 km, a 0.5 dB connector of -45 dB at 12 km,
// the end of -14 dB at 20 km; a single sweep's noise floor at -16.72 dB. Its level is that of the
// reference pulse of 100 ns.
TSynthDescription SimTestFibre(int wavelength = 1550);
// The test fibre for each laser of the module (1310 and 1550 nm), by the laser's number.
std::vector<TSynthDescription> SimTestFibres();

// The noise of one sweep, as a fraction of full scale, that a description's noise floor gives
// (the floor 2.4 dB above the rms noise, a level of 0 dB at lightScale times full scale); 0 for a
// noiseless description. The noise floor of a measured trace falls by 2.5 dB for every tenfold
// of sweeps.
double SimSweepNoise(const TSynthDescription& fibre, double lightScale);

// The measurement side: generation 0 (start program 100) drives the DAC, 1 (104) and 2 (108) the
// block commands; with fibre the given fibre (the test fibre by default), else darkness.
TSimMeasureSetup SimReflectometerSetup(int generation, bool fibre,
                                       const TSynthDescription& description = SimTestFibre());

// One such reflectometer (generation 2, with the fibre) per connection of a server: processor,
// EEPROM and measurement. Its identity replaces the model, serial number and version of the
// server's configuration.
struct TServedReflectometers {
    // The fibre of each laser, set before the server starts; a laser without one sees Fibre.
    TSynthDescription Fibre = SimTestFibre();
    std::vector<TSynthDescription> Fibres = SimTestFibres();
    std::string ModuleText = kSimModuleText; // the module's EEPROM text
    std::mutex lock;
    std::list<TSimDsp> dsps;
    std::list<TSimMeasure> measures;
    // The faults of every measurement side served from here on.
    TSimMeasureFaults Faults;

    TSimServer::TInstrumentSetup Setup();
};
