#include "host/device/MeasureSession.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "analysis/math/SorFilter.h"
#include "analysis/math/Thresholds.h"
#include "app/base/DialogTexts.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "app/base/TraceFileNames.h"
#include "host/abi/AutoData.h"
#include "host/abi/DevInfo.h"
#include "host/abi/MeasParams.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/MeasFile.h"
#include "host/device/OTDR.h"
#include "host/device/sd_MeasCore.h"
#include "host/modules/ModuleFiles.h"
#include "host/modules/Modules.h"
#include "model/FileWrite.h"
#include "model/LogFile.h"
#include "model/SorData.h"
#include "model/SorSave.h"
#include "platform/Beep.h"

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

template <class T> T* Get(const std::function<T*()>& getter) { return getter ? getter() : nullptr; }
bool Flag(const std::function<bool()>& getter) { return getter && getter(); }
template <class Function, class... Args> void Call(const Function& call, Args&&... args) {
    if (call) call(std::forward<Args>(args)...);
}

} // namespace

TMeasureSession::TMeasureSession(TMeasureSeries& series, TMeasureWindowLink link)
    : Series(series), Link(std::move(link)) {}

TRef* TMeasureSession::HeldTrace() const {
    TRefList* traces = Get(Link.Traces);
    if (!traces || !MeasRef) return nullptr;
    const std::vector<TRef*>& items = traces->Items;
    return std::find(items.begin(), items.end(), MeasRef) != items.end() ? MeasRef : nullptr;
}

std::string TMeasureSession::StartRefusalText(const TOTDR* device) {
    // A connection that reached the instrument but could not initialise it: what the connection
    // said. A start the library refused: its code and what failed. Only without a connection is
    // there no connection.
    if (device && device->Error != 0) return TextToUtf8(TString(device->StatusFor(cfInitFailed).c_str()));
    if (device && device->MeasureError != 0 && device->MeasureError != deLibraryMissing)
        return MeasErrorText(device->MeasureError, "");
    return DialogTextUtf8(3203);
}

TMeasureSession::TStartRefusal TMeasureSession::StartRefused() {
    TOTDR* device = Get(Link.Device);
    const bool setup = device && device->Error == 0 && device->MeasureError == 11;
    if (Flag(Link.Unattended)) {
        // Unattended: nobody answers a box or a set-up dialog; the program ends as failed.
        if (setup) {
            LogMeasurementFileRefused(device->DevInfo->MeasFile);
        } else {
            std::string text = StartRefusalText(device);
            std::replace(text.begin(), text.end(), '\n', ' ');
            LogError('M', "the measurement cannot start:", text.c_str());
        }
        return srEndUnattendedRun;
    }
    if (setup) return srOpenSetup;
    Prompter().MessageBox(StartRefusalText(device), DialogTextUtf8(3001), piError, pbOk);
    return srTold;
}

std::unique_ptr<TRef> TMeasureSession::NewTrace(const char* nameFormat) {
    if (Series.SeriesCount == 0) ++Series.MeasNumber;
    const std::string name = MeasuredTraceName(nameFormat, Series.MeasNumber);
    auto ref = std::make_unique<TRef>(name.c_str());
    if (TOTDR* device = Get(Link.Device)) ref->SorData->Assign(*device->Trace);
    ref->SorData->DataPts->TNDP = 0;
    ref->NotSaved = 1;
    return ref;
}

void TMeasureSession::RefuseFullWindow(const std::string& name) {
    // A full window: the run would write into another trace of it.
    LogError('M', "the measurement window holds its eight traces; no run started for", name.c_str());
    Series.SeriesCount = 0;
    Series.StopRequested = 0;
    const std::string text = DialogTextUtf8(3703) + " " + TextToUtf8(TString(name.c_str()));
    if (!Flag(Link.Unattended)) Prompter().MessageBox(text, DialogTextUtf8(3001), piError, pbOk);
}

TRef* TMeasureSession::ShowData(const TSorData& measured, bool first) {
    TRef* ref = HeldTrace();
    if (!ref) return nullptr;
    if (first) {
        const bool averaged = measured.Progress.Mode == 1;
        progressPosition = 0;
        progressMaximum = averaged ? int(measured.Progress.Averages) : kFastSteps;
        Call(Link.ProgressBegin, averaged, progressMaximum);
    }
    TSorData& t = *ref->SorData;
    t.AssignMeasurement(measured);
    t.Progress = measured.Progress;
    if (Flag(Link.CorrectZero)) {
        TSorFilter filter(&t);
        filter.CorrectZero(&t);
        filter.CorrectZero(&t);
    }
    if (first) {
        t.SupParams->MFID = "Qirel";
        t.ResetLevels();
    }
    return ref;
}

void TMeasureSession::MoveProgress(const TSorData& measured) {
    progressPosition = ProgressPosition(measured.Progress.Mode, progressPosition, progressMaximum,
                                        measured.FxdParams->NAV, measured.QZVParams ? measured.QZVParams->NASF : 0);
    Call(Link.ProgressMove, progressPosition);
}

void TMeasureSession::StepError(int code, const std::string& raised, const std::function<void()>& redraw) {
    if (!MeasTraceUsable(code)) {
        if (TRef* ref = HeldTrace()) ref->SorData->Progress.Mode = 0;
        if (redraw) redraw();
    }
    const std::string text = MeasErrorText(code, raised);
    // The log names the code once: the text begins with it, unless the result has words of its
    // own.
    const std::string logged = text.rfind("Code: ", 0) == 0 ? text : "Code: " + std::to_string(code) + " - " + text;
    LogError('M', "the measurement step failed:", logged.c_str());
    if (!Flag(Link.Unattended)) Prompter().MessageBox(text, "Error!", piError, pbOk);
}

bool TMeasureSession::Finish(const TMeasureRunEnd& run, bool ownWindow, const std::function<void()>& redraw) {
    const bool failed = run.Failed();
    // A trace without a zero is neither analysed nor saved: its end would not be the fibre's.
    const bool usable = MeasTraceUsable(run.Result);
    TRef* ref = ownWindow ? HeldTrace() : nullptr;
    TModules* modules = Get(Link.Modules);
    bool written = false;

    if (ref) {
        TSorData& t = *ref->SorData;
        TAutoData request;
        request.Trace = &t;
        if (const TTH* thresholds = Get(Link.Thresholds)) {
            const TTraceThresholds th = TraceThresholds(*thresholds);
            t.FxdParams->ET = th.ET;
            t.FxdParams->RT = th.RT;
            t.FxdParams->LT = th.LT;
            t.QZVParams->CT = th.CT;
        }
        TSorFilter filter(&t);
        // A refused or quickly stopped run is over too: its trace holds the points that came
        // (a quick stop those of its last result), no longer the run's plan.
        if (run.Cancelled || !usable) t.Progress.Mode = 0;
        if (!run.Cancelled && usable) {
            // The events come from the points "meas.sor" stores, the measured ones; the window
            // then shows them smoothed. (Analysed after smoothing, a clipped peak would fall below
            // the top of the scale and close events would smear: events that the saved trace
            // does not give.)
            if (modules) modules->RunAuto(run.DoAuto ? acAnalyse : acAnalyseIfNoEnd, &request, 0);
            if (run.DoFilter) filter.NextLevel(1);
            t.Progress.Mode = 0;
            written = WriteMeasuredFiles(t, failed);
            // A failed run keeps its partial trace unsaved, and a run without data takes no
            // number: neither is written under a name of its own.
            const TRefPreferences* preferences = Get(Link.Preferences);
            if (!failed && HasMeasuredData(t) && modules && preferences &&
                AutoSaveWanted(preferences->FileAutonumbering != 0, ref->NotSaved != 0, Flag(Link.SavedAsOnce),
                               preferences->SaveAfter1st != 0)) {
                std::string name;
                if (modules->Files->NextNumberedName(name, 1) && MayReplace(*ref, name)) {
                    ref->FileName = name.c_str();
                    Call(Link.SetTitle, FilePartOf(name));
                    if (modules->Files->Write(ref)) {
                        ref->NotSaved = 0;
                        Call(Link.SetModified, false);
                    }
                }
                modules->Files->NextNumberedName(name, -1);
            }
        }
    }
    // An unattended run ends with its thread; the window takes it from there.
    if (Flag(Link.Unattended)) return written;
    if (redraw) redraw();
    Call(Link.ProgressEnd);
    if (!run.Cancelled) MeasurementDone(failed);
    Beeper().DefaultBeep();
    Beeper().DefaultBeep();
    if (!Beeper().Tone(kToneHz, kToneMs)) LogMessage('M', "no speaker for the end-of-measurement tone", "");
    return written;
}

bool TMeasureSession::MayReplace(const TRef& ref, const std::string& path) const {
    const TRef::TFileState state = ref.FileStateOf(path);
    if (state == TRef::fsAbsent || state == TRef::fsAsLastSeen) return true;
    const char* what = state == TRef::fsChanged ? "This file has changed on disk since this window read or saved it:"
                                                : "The next numbered name is a file that is already there:";
    if (Flag(Link.Unattended)) {
        LogError('M', (std::string(what) + " the numbered save does not replace it:").c_str(), path.c_str());
        return false;
    }
    const std::string text = std::string(what) + "\n" + path + "\nSaving replaces what it holds now. Save anyway?";
    return Prompter().MessageBox(text, FilePartOf(path), piWarning, pbYesNo) == prYes;
}

bool TMeasureSession::HasMeasuredData(const TSorData& t) {
    return t.DataPts && t.DataPts->TNDP > 0 && t.FxdParams && t.FxdParams->NAV > 0;
}

bool TMeasureSession::WriteMeasuredFiles(TSorData& t, bool failed) {
    const std::string sor = AppFile("meas.sor");
    const std::string dumpFile = AppFile("damp.txt");
    const bool hasData = HasMeasuredData(t);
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
        const int error = dump.empty() ? EIO : WriteWholeFile(dumpFile, dump.data(), dump.size());
        if (error == 0) return true;
        // The run did not leave both its files: the last dump stays, and the run has failed.
        LogError('M', "the trace dump was not written:", (dumpFile + ": " + std::strerror(error)).c_str());
        told = WriteErrorText(dumpFile);
    }
    Call(Link.StatusMessage, told);
    return false;
}

std::string TMeasureSession::AppFile(const char* name) const {
    return Link.AppFile ? Link.AppFile(name) : std::string(name);
}

void TMeasureSession::MeasurementDone(bool failed) {
    TOTDR* device = Get(Link.Device);
    TArrayParameters* parameters = Get(Link.Parameters);
    if (!device || !device->Unit || !parameters) return;
    ++Series.SeriesCount;
    // A stopped or failed run ends the series: back to the first laser.
    const bool goesOn = NextLaser(*device, *parameters, Series.StopRequested || failed);
    nextRun.reset();
    if (goesOn) nextRun = parameters->flFast != 0;
}

bool TMeasureSession::NextLaser(TOTDR& device, TArrayParameters& parameters, bool first) {
    TString laser = device.Unit->CurrentLaserName();
    const int index = first ? 0 : Series.SeriesCount + 1;
    const int result = parameters.ReadInitialSettings(device.LaserFile.c_str(), device.Unit->ID.c_str(), laser, index);
    if (result != -1) Series.SeriesCount = 0;
    device.Unit->SelectLaser(laser.c_str());
    SaveMeasurementFile(parameters, *device.Unit, device.DevInfo->MeasFile);
    if (Series.SeriesCount != 0) return true;
    TRefList* traces = Get(Link.Traces);
    TModules* modules = Get(Link.Modules);
    if (traces && modules) {
        modules->Files->AppendWavelengthToNames(traces);
        Call(Link.TracesRenamed);
    }
    Series.StopRequested = 0;
    return false;
}

void TMeasureSession::RunEnded() {
    const std::optional<bool> next = nextRun;
    nextRun.reset();
    if (next) Call(Link.StartNext, *next);
}

void TMeasureSession::CancelNextRun(bool endSeries) {
    if (!nextRun) return;
    nextRun.reset();
    if (!endSeries) return;
    TOTDR* device = Get(Link.Device);
    TArrayParameters* parameters = Get(Link.Parameters);
    if (device && device->Unit && parameters) NextLaser(*device, *parameters, true);
}

std::unique_ptr<TSorData> TMeasureSession::ExportTrace(const TRefList* traces, bool failed) const {
    // The window's first trace, whichever trace of a series the run filled.
    if (!Flag(Link.ExcelExport) || !traces || traces->GetCount() == 0) return nullptr;
    const TSorData& first = *traces->GetSorData(0);
    // As with meas.sor, a failed run or a trace without data leaves the last good workbook.
    if (failed || !first.DataPts || first.DataPts->TNDP <= 0) {
        LogError('M', "the measurement workbook is kept as it was:", AppFile("meas.xlsx").c_str());
        return nullptr;
    }
    // The workbook holds the points "meas.sor" holds: a trace shown smoothed keeps its measured
    // points beside the smoothed ones, and its file stores those.
    auto copy = std::make_unique<TSorData>();
    copy->AssignStored(first);
    return copy;
}
