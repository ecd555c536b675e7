// The main window's side of a measurement: starting and stopping runs, what each result and the
// end of a run do to the measurement window, and the continuation of a series.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/math/EventEdit.h"
#include "analysis/math/SorFilter.h"
#include "analysis/math/Thresholds.h"
#include "app/base/DialogTexts.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/base/TraceFileNames.h"
#include "app/MainActionList.h"
#include "app/sd_Child.h"
#include "app/sd_Main.h"
#include "host/abi/AutoData.h"
#include "host/abi/DevInfo.h"
#include "host/abi/MeasParams.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/RangeView.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/MeasFile.h"
#include "host/device/OTDR.h"
#include "host/device/sd_MeasCore.h"
#include "host/forms/QtWorkerWait.h"
#include "host/forms/sd_Meas.h"
#include "host/modules/ModuleFiles.h"
#include "host/modules/Modules.h"
#include "model/FileWrite.h"
#include "model/Color.h"
#include "model/LogFile.h"
#include "model/SorData.h"
#include "model/SorSave.h"
#include "platform/Beep.h"
#include "view/Marker.h"
#include "view/PaintBoxWidget.h"
#include "view/PrgrsBar.h"
#include "view/RefBox.h"

namespace {

// The fast run's bar cycles through this many steps.
constexpr int kFastSteps = 10;
// The tone after a run.
constexpr int kToneHz = 2000;
constexpr int kToneMs = 1500;

// The full text dump of a trace, as "damp.txt" holds it.
std::string DumpText(TSorData& trace) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    if (!out) return std::string();
    trace.Dump(out, 0);
    std::fclose(out);
    std::string text(buffer ? buffer : "", size);
    std::free(buffer);
    return text;
}

// The trace a run writes into while the window still holds it, else null.
TRef* HeldRef(TfrmChild* child, TRef* ref) {
    if (!child || !ref) return nullptr;
    const std::vector<TRef*>& items = child->RefList->Items;
    return std::find(items.begin(), items.end(), ref) != items.end() ? ref : nullptr;
}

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

} // namespace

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
    if (measWaiting || closed || connecting || !Otdr) return;
    if (Measuring && !Otdr->IsFastMode()) return;
    const bool restart = Measuring && Otdr->IsFastMode();
    StopRequested = 0;
    if (restart) {
        Otdr->StopRequest = 3;
        WaitForMeasure();
        if (MeasChild && MeasChild->RefList->GetCount() > 0)
            ClearEvents(MeasChild->RefList->GetSorData(0));
    }
    Otdr->Averaging = sender && sender->Tag == 201 ? 0 : 1;
    if (!Otdr->InitMeasure()) {
        if (AutoStart) {
            // Unattended: nobody answers a box or a set-up dialog; the program ends as failed.
            if (Otdr->MeasureError == 11)
                LogError('M', "the measurement parameter file does not fit the instrument or its module:",
                         Otdr->DevInfo->MeasFile);
            else
                LogError('M', DialogText(3203).c_str(), "");
            QMetaObject::invokeMethod(this, [this] { EndUnattendedRun(true); }, Qt::QueuedConnection);
        } else if (Otdr->MeasureError == 11) {
            MeasSetup();
        } else {
            Prompter().MessageBox(DialogTextUtf8(3203), DialogTextUtf8(3001), piError, pbOk);
        }
        return;
    }
    if (!restart || !HeldRef(MeasChild, MeasRef)) {
        if (SeriesCount == 0) ++MeasNumber;
        const std::string name = MeasuredTraceName(TraceNameFormat.c_str(), MeasNumber);
        auto ref = std::make_unique<TRef>(name.c_str());
        ref->SorData->Assign(*Otdr->Trace);
        ref->SorData->DataPts->TNDP = 0;
        ref->NotSaved = 1;
        if (SeriesCount == 0 || !MeasChild) MeasChild = NewChild(name);
        TRef* added = ref.get();
        const int before = MeasChild->RefList->GetCount();
        MeasChild->AddRef(ref.release());
        if (MeasChild->RefList->GetCount() == before) {
            // A full window: the run would write into another trace of it.
            LogError('M', "the measurement window holds its eight traces; no run started for", name.c_str());
            SeriesCount = 0;
            StopRequested = 0;
            const std::string text = DialogTextUtf8(3703) + " " + TextToUtf8(TString(name.c_str()));
            if (!AutoStart) Prompter().MessageBox(text, DialogTextUtf8(3001), piError, pbOk);
            return;
        }
        MeasChild->Modified = true;
        MeasRef = added;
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
    // The run's state is set here, on the GUI thread, before its thread exists.
    Measuring = 1;
    MeasChild->CloseAllowed = false;
    Measure = run;
    run->start();
}

void TfrmMain::MeasStop() {
    if (measWaiting || !Otdr) return;
    Otdr->StopRequest = 1;
    StopRequested = 1;
    WaitForMeasure();
}

void TfrmMain::MeasStopQuick() {
    if (measWaiting || !Otdr) return;
    Otdr->StopRequest = 3;
    WaitForMeasure();
}

void TfrmMain::MeasViewChanged(TfrmChild* child, int32_t xMin, int32_t xMax) {
    if (Measure && child == MeasChild) Measure->SetVisibleRange(xMin, xMax);
}

void TfrmMain::MeasShowData(TMeasure& run) {
    auto* child = dynamic_cast<TfrmChild*>(run.TargetWindow.data());
    if (!child || child != MeasChild || !Otdr) return;
    TRef* ref = HeldRef(child, MeasRef);
    if (!ref) return;
    TSorData& t = *ref->SorData;
    const TSorData& d = *Otdr->Trace;
    const bool first = run.ShowCount == 0;
    if (first) {
        ProgressBar->SetMin(0);
        ProgressBar->SetPosition(0);
        if (d.Progress.Mode == 1) {
            ProgressBar->SetMax(d.Progress.Averages);
            ProgressBar->SetClrForeground(clNavy);
            ProgressBar->SetShowText(true);
        } else {
            ProgressBar->SetClrForeground(clTeal);
            ProgressBar->SetShowText(false);
            ProgressBar->SetMax(kFastSteps);
        }
        ProgressBox->show();
        MeasImage->show();
    }
    t.AssignMeasurement(d);
    t.Progress = d.Progress;
    if (CorrectZero) {
        TSorFilter filter(&t);
        filter.CorrectZero(&t);
        filter.CorrectZero(&t);
    }
    TRefBox& box = *child->RefBox;
    if (first) {
        t.SupParams->SN = "";
        t.SupParams->MFID = "Qirel";
        t.ResetLevels();
        if (!run.Restart) child->ResetView(true);
    }
    if (first && run.Restart) {
        SetView(box, RestartView(ViewOf(box), t.GetStartDistance(), t.GetMinLevel(), t.GetEndDistance(),
                                 t.GetShift()));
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
                }
            }
        } catch (...) {
            LogWarning('M', "the previous window's view was not taken over", "");
        }
    }
    child->ResetView(false);
    run.SetVisibleRange(box.GetXBorderMin(), box.GetXBorderMax());
    ProgressBar->SetPosition(ProgressPosition(d.Progress.Mode, ProgressBar->GetPosition(), ProgressBar->GetMax(),
                                              d.FxdParams->NAV, d.QZVParams ? d.QZVParams->NASF : 0));
    ProgressBox->update();
}

void TfrmMain::MeasStepError(TMeasure&, int code, const std::string& raised) {
    const std::string text = MeasErrorText(code, raised);
    LogError('M', ("Code: " + std::to_string(code)).c_str(), text.c_str());
    if (!AutoStart) Prompter().MessageBox(text, "Error!", piError, pbOk);
}

void TfrmMain::MeasFinish(TMeasure& run) {
    Measuring = 0;
    auto* child = dynamic_cast<TfrmChild*>(run.TargetWindow.data());
    if (child) child->CloseAllowed = true;
    const bool cancelled = run.RunState == msCancel;
    const bool failed = run.Failed();
    // A trace without a zero is neither analysed nor saved: its end would not be the fibre's.
    const bool usable = MeasTraceUsable(run.Result);
    TRef* ref = child == MeasChild ? HeldRef(child, MeasRef) : nullptr;
    bool written = false;

    if (ref) {
        TSorData& t = *ref->SorData;
        TAutoData request;
        request.Trace = &t;
        if (Thresholds) {
            const TTraceThresholds th = TraceThresholds(*Thresholds);
            t.FxdParams->ET = th.ET;
            t.FxdParams->RT = th.RT;
            t.FxdParams->LT = th.LT;
            t.QZVParams->CT = th.CT;
        }
        TSorFilter filter(&t);
        if (!cancelled && usable) {
            if (run.DoFilter) filter.NextLevel(1);
            if (Modules) Modules->RunAuto(run.DoAuto ? acAnalyse : acAnalyseIfNoEnd, &request, 0);
            t.Progress.Mode = 0;
            written = WriteMeasuredFiles(t, failed);
            // A failed run keeps its partial trace unsaved under a number of its own.
            if (!failed && Modules &&
                AutoSaveWanted(Preferences.FileAutonumbering != 0, ref->NotSaved != 0, SavedAsOnce != 0,
                               Preferences.SaveAfter1st != 0)) {
                std::string name;
                if (Modules->Files->NextNumberedName(name, 1)) {
                    ref->FileName = name.c_str();
                    child->setWindowTitle(QFile::decodeName(FilePartOf(name).c_str()));
                    if (Modules->Files->Write(ref)) {
                        ref->NotSaved = 0;
                        child->Modified = false;
                    }
                }
                Modules->Files->NextNumberedName(name, -1);
            }
        }
    }
    if (AutoStart) {
        // The program ends once this run's thread has (its workbook written); the device goes
        // before the module host (AutoFinish keeps that order). A run that did not leave a new
        // meas.sor has failed.
        const bool failedRun = !ref || cancelled || failed || !written;
        QObject::connect(&run, &QThread::finished, this, [this, failedRun] { EndUnattendedRun(failedRun); },
                         Qt::QueuedConnection);
        return;
    }
    if (child) {
        child->ResetView(false);
        child->UpdateStatusBar();
    }
    ProgressBox->hide();
    ProgressBar->SetShowText(false);
    MeasImage->hide();
    if (!cancelled) MeasurementDone(failed);
    Beeper().DefaultBeep();
    Beeper().DefaultBeep();
    if (!Beeper().Tone(kToneHz, kToneMs)) LogMessage('M', "no speaker for the end-of-measurement tone", "");
}

bool TfrmMain::WriteMeasuredFiles(TSorData& t, bool failed) {
    const std::string sor = AppFile("meas.sor");
    const bool hasData = t.DataPts && t.DataPts->TNDP > 0 && t.FxdParams && t.FxdParams->NAV > 0;
    std::string told;
    if (failed || !hasData) {
        // A failed run never replaces the last good file with a worse one.
        told = failed ? "The measurement failed; meas.sor is kept as it was."
                      : "The measurement brought no data; meas.sor is kept as it was.";
        LogError('M', told.c_str(), sor.c_str());
    } else if (!WriteSorFile(t, sor.c_str())) {
        told = WriteErrorText(sor);
    } else {
        const std::string dump = DumpText(t);
        if (dump.empty() || WriteWholeFile(AppFile("damp.txt"), dump.data(), dump.size()) != 0)
            LogError('M', "the trace dump was not written:", AppFile("damp.txt").c_str());
        return true;
    }
    statusBar()->showMessage(QString::fromStdString(told));
    return false;
}

std::unique_ptr<TSorData> TfrmMain::MeasExportTrace(TMeasure& run) {
    // The window's first trace, whichever trace of a series the run filled.
    auto* child = dynamic_cast<TfrmChild*>(run.TargetWindow.data());
    if (!ExcelExport || !child || child->RefList->GetCount() == 0) return nullptr;
    const TSorData& first = *child->RefList->GetSorData(0);
    // As with meas.sor, a failed run or a trace without data leaves the last good workbook.
    if (run.Failed() || !first.DataPts || first.DataPts->TNDP <= 0) {
        LogError('M', "the measurement workbook is kept as it was:", AppFile("meas.xlsx").c_str());
        return nullptr;
    }
    auto copy = std::make_unique<TSorData>();
    copy->Assign(first);
    // The workbook holds the points "meas.sor" holds: a trace shown smoothed keeps its measured
    // points beside the smoothed ones, and its file stores those. The copy takes them in place of
    // its smoothed points (no second copy of the points).
    if (copy->RawDataPts) {
        std::swap(copy->DataPts, copy->RawDataPts);
        delete copy->RawDataPts;
        copy->RawDataPts = nullptr;
    }
    return copy;
}

void TfrmMain::MeasExport(const TSorData& trace) {
    // Any thread: the export object is guarded, and logs and posts its failures to the GUI
    // thread itself.
    ExportTraceToExcel(&trace, AppFile("meas.xlsx"));
}

void TfrmMain::MeasurementDone(bool failed) {
    if (!Otdr || !Otdr->Unit || !Parameters) return;
    ++SeriesCount;
    TString laser = Otdr->Unit->CurrentLaserName();
    // A stopped or failed run ends the series: back to the first laser.
    const int index = StopRequested || failed ? 0 : SeriesCount + 1;
    const int result =
        Parameters->ReadInitialSettings(Otdr->LaserFile.c_str(), Otdr->Unit->ID.c_str(), laser, index);
    if (result != -1) SeriesCount = 0;
    Otdr->Unit->SelectLaser(laser.c_str());
    SaveMeasurementFile(*Parameters, *Otdr->Unit, Otdr->DevInfo->MeasFile);
    if (SeriesCount == 0) {
        if (MeasChild && Modules) {
            Modules->Files->AppendWavelengthToNames(MeasChild->RefList.get());
            MeasChild->FillRefList();
        }
        StopRequested = 0;
        return;
    }
    MeasStart(ActionList->Find(Parameters->flFast ? "actMeasFastStart" : "actMeasAverStart"));
}
