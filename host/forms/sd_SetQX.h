// The measurement set-up dialog of the small models: the choices of one laser, kept in the
// laser-settings file under one laser name; averaging by count only; all four thresholds.
#pragma once

#include "host/forms/sd_SetupForm.h"

class TfrmMeasSetupQX : public TMeasSetupForm {
public:
    // Opens on the choices of the laser that the laser-settings file names for the module
    // ([MAIN] LaserName when OMID holds the module's ID), else of the module's current laser.
    TfrmMeasSetupQX(QWidget* owner, TOTDR& device, TLenUnit& lenUnit, bool measuring = false);
};
