/*
 * Gives the shared set-up form its full kind and object name, then opens it.
 */
#include "host/forms/sd_Setup.h"

#include <QString>

TfrmMeasSetup::TfrmMeasSetup(QWidget* owner, TOTDR& device, TLenUnit& lenUnit, bool measuring)
    : TMeasSetupForm(owner, device, lenUnit, measuring, skFull) {
    setObjectName(QStringLiteral("frmMeasSetup"));
    Open();
}
