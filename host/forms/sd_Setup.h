// The measurement set-up dialog of the larger models: every choice of the model's tables for one
// wavelength or, with Select All, for every laser of the module as a series; averaging by count
// or by time; the refresh time of fast measurements; the event, reflectance and end thresholds.
#pragma once

#include "host/forms/sd_SetupForm.h"

class TfrmMeasSetup : public TMeasSetupForm {
public:
    // Opens on the choices that the laser-settings file keeps for the module's first laser of
    // its series (with a device error: for the laser [MAIN] LaserName names); a series of more
    // than one laser opens with Select All. measuring: see TMeasSetupForm.
    TfrmMeasSetup(QWidget* owner, TOTDR& device, TLenUnit& lenUnit, bool measuring = false);
};
