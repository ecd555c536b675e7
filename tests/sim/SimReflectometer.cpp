/*
 * Builds the simulated reflectometer's data: the module and identity texts, the test fibre for
 * each wavelength, the noise of one sweep and the measurement setup. TServedReflectometers::Setup
 * then gives every served connection its own processor and measurement side, built from these.
 */
#include "sim/SimReflectometer.h"

#include <cmath>

const std::string kSimModuleText = "[Unit]\r\n"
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

const std::string kSimIdentityText = "MFID=Relmo-650\nSN=QZV\nSR=2.1\nZ=0.13\nOVL=2\nTS=0\n$";

TSynthDescription SimTestFibre(int wavelength) {
    TSynthDescription d;
    d.Wavelength = wavelength;
    // Any wavelength other than 1310 gets the 1550 nm values.
    d.Attenuation = wavelength == 1310 ? 0.33 : 0.2;
    d.Level0 = wavelength == 1310 ? -11 : -12;
    d.Events = {{5.0, 0.3, TSynthEvent::kNone, TSynthEvent::kNone}, {12.0, 0.5, -45.0, TSynthEvent::kNone}};
    d.EndKm = 20.0;
    d.EndReflectance = -14;
    d.Noise = true;
    // 0.0015 / 10 = 0.00015, whose log10 is about -3.824, so the floor is 2.4 - 19.12 = -16.72 dB.
    d.NoiseFloor = 2.4 + 5 * std::log10(0.0015 / 10); // the noise of a sweep: 0.15 % of full scale
    return d;
}

std::vector<TSynthDescription> SimTestFibres() { return {SimTestFibre(1310), SimTestFibre(1550)}; }

double SimSweepNoise(const TSynthDescription& fibre, double lightScale) {
    if (!fibre.Noise) return 0;
    // Inverts the floor: (-16.72 - 2.4) / 5 = -3.824, and 10 to that power is 0.00015, scaled by
    // lightScale.
    return lightScale * std::pow(10.0, (fibre.NoiseFloor - 2.4) / 5);
}

TSimMeasureSetup SimReflectometerSetup(int generation, bool fibre, const TSynthDescription& description) {
    TSimMeasureSetup s;
    s.Generation = generation;
    s.HasFibre = fibre;
    s.Fibre = description;
    s.DarkLevel = 0.2;
    s.NoiseRms = SimSweepNoise(description, s.LightScale);
    // The fibre's seed draws the noise of the sweeps (the generator takes odd seeds); the default
    // seed (1) the noise the simulator always drew.
    s.Seed = 2 * description.Seed + 5;
    return s;
}

TSimServer::TInstrumentSetup TServedReflectometers::Setup() {
    // The lambda keeps this, so the struct must outlive the server; it runs on the server thread,
    // hence the lock.
    return [this](TSimInstrument& instrument, int) {
        std::lock_guard<std::mutex> guard(lock);
        instrument.Identity.Model = 650;
        instrument.Identity.Serial = 123;
        instrument.Identity.Version = 108;
        // A std::list keeps earlier elements at their addresses when a later connection adds one.
        TSimDsp& dsp = dsps.emplace_back();
        dsp.EepromKind = 2;
        dsp.SetModuleText(ModuleText);
        AddDspCommands(instrument, dsp, kSimIdentityText);
        TSimMeasure& measure = measures.emplace_back(instrument, dsp, SimReflectometerSetup(2, true, Fibre));
        // Fibres and Faults are copied when a connection opens, so later changes reach only later
        // connections.
        measure.Setup.Fibres = Fibres;
        measure.Faults = Faults;
    };
}
