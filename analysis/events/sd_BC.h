// The backscatter coefficient dialog of a trace window: the coefficient of its first trace, with
// the reflectance between markers 1 and 3 as it would be (in the reflection regime).
#pragma once

#include <QDialog>
#include <memory>

#include "analysis/events/EvDlgCore.h"

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TRef;

class TfrmBC : public QDialog {
public:
    // owner: the trace window; ref: its first trace; window: its link (trace panel, unit, calls).
    TfrmBC(QWidget* owner, TRef* ref, const TTraceWindowLink& window);

    void BCChange();
    // OK: a changed coefficient goes into the trace (see TBackscatterCore::Apply); closes with OK.
    void Ok();
    // Cancel and Escape end the dialog with mrCancel.
    void reject() override;

    QGroupBox* lblCaption = nullptr;
    QDoubleSpinBox* BC = nullptr;
    QLabel *lblRC = nullptr, *lblBC = nullptr, *lblRCvalue = nullptr, *lblRCUnit = nullptr, *lblBCUnit = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

    TRef* Ref;
    TTraceWindowLink Window;
    std::unique_ptr<TBackscatterCore> Core;
};
