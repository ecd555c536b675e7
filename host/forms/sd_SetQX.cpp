/*
 * Gives the shared set-up form its reduced kind and object name, then opens it.
 */
#include "host/forms/sd_SetQX.h"

#include <QString>

TfrmMeasSetupQX::TfrmMeasSetupQX(QWidget* owner, TOTDR& device, TLenUnit& lenUnit, bool measuring)
    : TMeasSetupForm(owner, device, lenUnit, measuring, skReduced) {
    setObjectName(QStringLiteral("frmMeasSetupQX"));
    Open();
}
