// The main window's side of a measurement: starting and stopping runs, and what each result and
// the end of a run show in the measurement window. The series and the finish of a run are the
// measurement session's (host/device/MeasureSession.h), which reaches this window through the
// link made here.
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <memory>
#include <string>
#include <utility>

#include "analysis/math/EventEdit.h"
#include "app/base/DialogTexts.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/MainActionList.h"
#include "app/sd_Child.h"
#include "app/sd_Main.h"
#include "host/abi/MeasParams.h"
#include "host/abi/RangeView.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/MeasureSession.h"
#include "host/device/OTDR.h"
#include "host/device/sd_MeasCore.h"
#include "host/forms/QtWorkerWait.h"
#include "host/forms/sd_Meas.h"
#include "host/forms/sd_SetupCore.h"
#include "model/Color.h"
#include "model/LenUnit.h"
#include "model/LogFile.h"
#include "model/SorData.h"
#include "view/Marker.h"
#include "view/PaintBoxWidget.h"
#include "view/PrgrsBar.h"
#include "view/RefBox.h"

namespace {

TBoxView ViewOf(const TRefBoxCore& b) {
    return {b.GetXBorderMin(), b.GetXBorderMax(), b.GetXValueMin(), b.GetXValueMax(),
            b.GetYBorderMin(), b.GetYBorderMax(), b.GetYValueMin(), b.GetYValueMax()};
}

void SetView(TRefBoxCore& b, const TBoxView& v) {
    b.SetXValueMin(v.XValueMin);
    b.SetXValueMax(v.XValueMax);
    b.SetYValueMin(v.YValueMin);
    b.SetYValueMax(v.YValueMax);
    b.SetXBorderMin(v.XBorderMin);
    b.SetXBorderMax(v.XBorderMax);
    b.SetYBorderMin(v.YBorderMin);
    b.SetYBorderMax(v.YBorderMax);
}

// Empty when the model offers the set-up saved for the device's current laser (the choices of
// the laser-settings file that the measurement file was written from); otherwise the text that
// names what it does not offer and what it offers.
std::string SetupRefusal(TOTDR& device, TLenUnit& lengths) {
    if (!device.Unit) return {};
    TArrayParameters choices(device.Model, device.ParamFile.c_str());
    if (!choices.ReadLaser(device.LaserFile.c_str(), device.Unit->CurrentLaserName().c_str())) return {};
    return SetupNotOffered(choices, *device.Unit, lengths);
}

} // namespace

void TfrmMain::MakeMeasureSession() {
    TMeasureWindowLink link;
    link.Device = [this] { return Otdr.get(); };
    link.Modules = [this] { return Modules.get(); };
    link.Thresholds = [this]() -> const TTH* { return Thresholds.get(); };
    link.Parameters = [this] { return Parameters.get(); };
    link.Traces = [this]() -> TRefList* { return MeasChild ? MeasChild->RefList.get() : nullptr; };
    link.Preferences = [this]() -> const TRefPreferences* { return &Preferences; };
    link.Unattended = [this] { return AutoStart != 0; };
    link.CorrectZero = [this] { return CorrectZero != 0; };
    link.SavedAsOnce = [this] { return SavedAsOnce != 0; };
    link.ExcelExport = [this] { return ExcelExport != 0; };
    link.AppFile = [this](const char* name) { return AppFile(name); };
    link.ProgressBegin = [this](bool averaged, int maximum) {
        ProgressBar->SetMin(0);
        ProgressBar->SetPosition(0);
        ProgressBar->SetMax(maximum);
        ProgressBar->SetClrForeground(averaged ? clNavy : clTeal);
        ProgressBar->SetShowText(averaged);
        ProgressBox->show();
        MeasImage->show();
    };
    link.ProgressMove = [this](int position) {
        ProgressBar->SetPosition(position);
        ProgressBox->update();
    };
    link.ProgressEnd = [this] {
        ProgressBox->hide();
        ProgressBar->SetShowText(false);
        MeasImage->hide();
    };
    link.SetTitle = [this](const std::string& title) {
        if (MeasChild) MeasChild->setWindowTitle(QFile::decodeName(title.c_str()));
    };
    link.SetModified = [this](bool modified) {
        if (MeasChild) MeasChild->Modified = modified;
    };
    link.TracesRenamed = [this] {
        if (MeasChild) MeasChild->FillRefList();
    };
    link.StatusMessage = [this](const std::string& text) { statusBar()->showMessage(QString::fromStdString(text)); };
    link.StartNext = [this](bool fast) { MeasStart(ActionList->Find(fast ? "actMeasFastStart" : "actMeasAverStart")); };
    MeasSession = std::make_unique<TMeasureSession>(*this, std::move(link));
}

bool TfrmMain::MeasRunIsFast() const { return Otdr && Otdr->IsFastMode(); }

void TfrmMain::WaitForMeasure() {
    if (!Measure) return;
    const bool nested = measWaiting;
    measWaiting = true;
    QPointer<TMeasure> run = Measure;
    TQtWorkerWait wait;
    wait.Until([&run] { return !run || run->isFinished(); });
    measWaiting = nested;
}

void TfrmMain::MeasStart(TAction* sender) {
    // A stop that waits for its run lets events through: no second run may start meanwhile.
    // Nor while the next run of a series waits for the thread of the run before it to end.
    if (measWaiting || closed || connecting || !Otdr || MeasSession->NextRunPending()) return;
    if (Measuring && !Otdr->IsFastMode()) return;
    const bool restart = Measuring && Otdr->IsFastMode();
    StopRequested = 0;
    if (restart) {
        Otdr->StopRequest = stopCancel;
        WaitForMeasure();
        if (MeasChild && MeasChild->RefList->GetCount() > 0) ClearEvents(MeasChild->RefList->GetSorData(0));
    }
    Otdr->Averaging = sender && sender->Tag == 201 ? 0 : 1;
    // A set-up the model does not offer is not measured: the instrument would fail on it.
    if (const std::string refused = LenUnit ? SetupRefusal(*Otdr, *LenUnit) : std::string(); !refused.empty()) {
        LogError('M', "the set-up is not one the model offers:", refused.c_str());
        if (AutoStart)
            QMetaObject::invokeMethod(
                this, [this] { EndUnattendedRun(true); }, Qt::QueuedConnection);
        else
            Prompter().MessageBox(refused, DialogTextUtf8(3001), piError, pbOk);
        return;
    }
    if (!Otdr->InitMeasure()) {
        switch (MeasSession->StartRefused()) {
        case TMeasureSession::srEndUnattendedRun:
            QMetaObject::invokeMethod(
                this, [this] { EndUnattendedRun(true); }, Qt::QueuedConnection);
            break;
        case TMeasureSession::srOpenSetup: MeasSetup(); break;
        case TMeasureSession::srTold: break;
        }
        return;
    }
    if (!restart || !MeasSession->HeldTrace()) {
        std::unique_ptr<TRef> ref = MeasSession->NewTrace(TraceNameFormat.c_str());
        const std::string name = ref->FileName.c_str();
        if (SeriesCount == 0 || !MeasChild) MeasChild = NewChild(name);
        TRef* added = ref.get();
        const int before = MeasChild->RefList->GetCount();
        MeasChild->AddRef(ref.release());
        if (MeasChild->RefList->GetCount() == before) {
            MeasSession->RefuseFullWindow(name);
            return;
        }
        MeasChild->Modified = true;
        MeasSession->MeasRef = added;
    }
    auto* run = new TMeasure(true, this, MeasChild, Otdr.get());
    run->DoAuto = Preferences.DoAuto;
    run->DoFilter = Preferences.DoFilter;
    run->Restart = restart ? 1 : 0;
    if (children.size() > 1) {
        run->DoAutoZoom = Preferences.DoAutoZoom;
        TfrmChild* previous = children[1] == MeasChild ? children[0] : children[1];
        run->PrevBox = previous->RefBox;
    }
    run->SetVisibleRange(MeasChild->RefBox->GetXBorderMin(), MeasChild->RefBox->GetXBorderMax());
    QObject::connect(run, &QThread::finished, run, &QObject::deleteLater);
    // The next run of a series starts once this run's thread has ended: its finish only chose
    // the laser, and the thread writes its workbook after the finish.
    QObject::connect(
        run, &QThread::finished, this,
        [this, ended = QPointer<TMeasure>(run)] {
            if (ended) ended->wait(); // past its last call into this thread
            if (MeasSession) MeasSession->RunEnded();
        },
        Qt::QueuedConnection);
    // The run's state is set here, on the GUI thread, before its thread exists.
    Measuring = 1;
    MeasChild->CloseAllowed = false;
    Measure = run;
    run->start();
}

void TfrmMain::MeasStop() {
    if (measWaiting || !Otdr) return;
    // A next run of a series that waits for its start does not start: the series ends.
    MeasSession->CancelNextRun(true);
    Otdr->StopRequest = stopFinish;
    StopRequested = 1;
    WaitForMeasure();
}

void TfrmMain::MeasStopQuick() {
    if (measWaiting || !Otdr) return;
    MeasSession->CancelNextRun(false);
    Otdr->StopRequest = stopCancel;
    WaitForMeasure();
}

void TfrmMain::MeasViewChanged(TfrmChild* child, int32_t xMin, int32_t xMax) {
    if (Measure && child == MeasChild) Measure->SetVisibleRange(xMin, xMax);
}

void TfrmMain::MeasShowData(TMeasure& run) {
    auto* child = dynamic_cast<TfrmChild*>(run.TargetWindow.data());
    if (!child || child != MeasChild || !Otdr) return;
    const TSorData& d = *Otdr->Trace;
    const bool first = run.ShowCount == 0;
    TRef* ref = MeasSession->ShowData(d, first);
    if (!ref) return;
    TSorData& t = *ref->SorData;
    TRefBox& box = *child->RefBox;
    if (first && !run.Restart) child->ResetView(true);
    if (first && run.Restart) {
        SetView(box, RestartView(ViewOf(box), t.GetStartDistance(), t.GetMinLevel(), t.GetEndDistance(), t.GetShift()));
        child->UpdateStatusBar();
    }
    if (first && run.DoAutoZoom && !run.Restart) {
        try {
            if (auto* prev = dynamic_cast<TRefBox*>(run.PrevBox.data())) {
                TBoxView view = ViewOf(box);
                if (TakeOverView(view, ViewOf(*prev))) {
                    SetView(box, view);
                    box.AdjustBordersX();
                    box.AdjustBordersY();
                    box.SetRegime(prev->GetRegime());
                    if (TMarker* m = box.GetMarker(1)) m->SetPosition(0);
                    if (TMarker* m = box.GetMarker(3)) m->SetPosition(0);
                    for (int i = TRefBoxCore::kMarkersCount - 1; i >= 0; --i)
                        if (TMarker* m = box.GetMarker(i); m && prev->GetMarker(i))
                            m->SetPosition(prev->GetMarker(i)->GetPosition());
                    // A marker of a longer trace comes onto this one.
                    box.MarkersBox->ShiftMarkers(0);
                }
            }
        } catch (...) {
            LogWarning('M', "the previous window's view was not taken over", "");
        }
    }
    child->ResetView(false);
    run.SetVisibleRange(box.GetXBorderMin(), box.GetXBorderMax());
    MeasSession->MoveProgress(d);
}

namespace {

// Redraws the window a run measured into, after its trace stopped being the run's.
std::function<void()> RedrawOf(TMeasure& run) {
    return [child = QPointer<TfrmChild>(dynamic_cast<TfrmChild*>(run.TargetWindow.data()))] {
        if (!child) return;
        child->ResetView(false);
        child->UpdateStatusBar();
    };
}

} // namespace

void TfrmMain::MeasStepError(TMeasure& run, int code, const std::string& raised) {
    MeasSession->StepError(code, raised, RedrawOf(run));
}

void TfrmMain::MeasFinish(TMeasure& run) {
    Measuring = 0;
    auto* child = dynamic_cast<TfrmChild*>(run.TargetWindow.data());
    if (child) child->CloseAllowed = true;
    TMeasureRunEnd end;
    end.Cancelled = run.RunState == msCancel;
    end.Result = run.Result;
    end.DoAuto = run.DoAuto != 0;
    end.DoFilter = run.DoFilter != 0;
    const bool written = MeasSession->Finish(end, child && child == MeasChild, RedrawOf(run));
    if (AutoStart) {
        // The program ends once this run's thread has (its workbook written); the device goes
        // before the module host (AutoFinish keeps that order). A run that did not leave a new
        // meas.sor has failed.
        const bool failedRun = end.Cancelled || end.Failed() || !written;
        QObject::connect(
            &run, &QThread::finished, this, [this, failedRun] { EndUnattendedRun(failedRun); }, Qt::QueuedConnection);
    }
}

std::unique_ptr<TSorData> TfrmMain::MeasExportTrace(TMeasure& run) {
    auto* child = dynamic_cast<TfrmChild*>(run.TargetWindow.data());
    return MeasSession->ExportTrace(child ? child->RefList.get() : nullptr, run.Failed());
}

void TfrmMain::MeasExport(const TSorData& trace) {
    // Any thread: the export object is guarded, and logs and posts its failures to the GUI
    // thread itself.
    ExportTraceToExcel(&trace, AppFile("meas.xlsx"));
}
