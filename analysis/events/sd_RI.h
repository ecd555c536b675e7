// The refractive index dialog of a trace window: the group index of its first trace, with the
// distances at which markers 1 and 3 will stand with the new index.
#pragma once

#include <QDialog>
#include <memory>

#include "analysis/events/EvDlgCore.h"

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TRef;

class TfrmRI : public QDialog {
public:
    // owner: the trace window; ref: its first trace; window: its link (trace panel, unit, calls).
    TfrmRI(QWidget* owner, TRef* ref, const TTraceWindowLink& window);

    void RIChange();
    // OK: a changed index goes into the trace (see TRefractiveIndexCore::Apply); closes with OK.
    void Ok();
    // Cancel and Escape end the dialog with mrCancel.
    void reject() override;

    QGroupBox* lblCaption = nullptr;
    QDoubleSpinBox* RI = nullptr;
    QLabel *lblLeftMarker = nullptr, *lblRightMarker = nullptr, *lblRI = nullptr;
    QLabel *lblLeftMarkerPos = nullptr, *lblRightMarkerPos = nullptr;
    QLabel *lblLeftMarkerLenU = nullptr, *lblRightMarkerLenU = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

    TRef* Ref;
    TTraceWindowLink Window;
    std::unique_ptr<TRefractiveIndexCore> Core;
};
