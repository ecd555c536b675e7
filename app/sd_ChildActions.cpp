// The trace window's commands (DoAction, UpdateActionState and their bodies), saving, and the
// window list and window paste over the trace windows.
#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QStatusBar>
#include <algorithm>

#include "analysis/batch/Refbatch.h"
#include "analysis/batch/sd_AddData.h"
#include "analysis/events/sd_Base.h"
#include "analysis/events/sd_BC.h"
#include "analysis/events/sd_RI.h"
#include "analysis/events/sd_TH.h"
#include "analysis/math/EventEdit.h"
#include "analysis/math/SorFilter.h"
#include "analysis/math/Thresholds.h"
#include "analysis/report/ModulePrint.h"
#include "app/base/DialogTexts.h"
#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/base/StringResource.h"
#include "app/base/TraceFileNames.h"
#include "app/ChildSave.h"
#include "app/dialogs/FileFilters.h"
#include "app/dialogs/sd_Shift.h"
#include "app/dialogs/sd_WList.h"
#include "app/dialogs/sd_WPast.h"
#include "app/sd_Child.h"
#include "app/sd_ChildCore.h"
#include "app/MainState.h"
#include "host/abi/AutoData.h"
#include "host/abi/ModuleApi.h"
#include "host/device/OTDR.h"
#include "host/modules/Modules.h"
#include "model/SorData.h"
#include "platform/ExeDir.h"
#include "view/Marker.h"
#include "view/PaintBoxWidget.h"
#include "view/Refoview.h"

namespace {

// "Find transmit fault", the caption of the device's count of failed blocks.
constexpr int kTextTransmitFault = 3504;

// A path as the file system names it (the program keeps paths as bytes).
QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The window paste dialog's commands, carried out by the window W it was opened for.
class TChildPasteTarget : public TWndPastTarget {
public:
    // windows: the windows the dialog's lines were made from.
    TChildPasteTarget(TfrmChild* window, TChildFrameLink* frame, std::vector<TfrmChild*> windows)
        : w(window), frame(frame), windows(std::move(windows)) {}

    void CopyTrace(int window) override {
        if (window >= 0 && size_t(window) < windows.size() && windows[size_t(window)])
            windows[size_t(window)]->DoAction(ctCmpRefCopy);
    }
    // Asks the same enabling rule the menu uses for ctCmpRefPaste, so the dialog's paste button
    // follows the buffer slot and the room left in the trace list.
    bool CanPaste() override { return w->ActionState(ctCmpRefPaste).Enabled; }
    void PasteTrace() override { w->DoAction(ctCmpRefPaste); }
    // Trace 0 is the window's own trace, so the names begin at trace 1. Each name is a comparison
    // trace's file name.
    std::vector<std::string> ComparisonNames() override {
        std::vector<std::string> names;
        for (int i = 1; i < w->RefList->GetCount(); ++i) names.push_back(w->RefList->GetRef(i)->FileName.c_str());
        return names;
    }
    // Goes the same way a user would: it picks the row in the trace list box, makes that row
    // current, then deletes the current trace. DeleteRef refuses trace 0.
    void DeleteComparison(int index) override {
        frame->SelectTraceListRow(index);
        w->DoAction(ctCmpRefSelect);
        w->DoAction(ctCmpRefDelete);
    }
    // Takes the keyboard away from the window's trace box while the dialog handles keys.
    void DeactivateKeys() override { w->RefBox->Activate(false); }

private:
    // The window the dialog was opened for. Paste, comparison names and deletion all act on it.
    TfrmChild* w;
    TChildFrameLink* frame;
    // A snapshot taken when the dialog opened. Line indices stay valid against it even if windows
    // close while the dialog is open.
    std::vector<TfrmChild*> windows;
};

} // namespace

// ---- enabling ------------------------------------------------------------------------------------

TChildCommandState TfrmChild::CommandState() const {
    // Gathers everything the enabling rules read into one snapshot. ChildActionState decides each
    // command from that snapshot alone.
    TChildCommandState st;
    st.TraceCount = RefList->GetCount();
    st.CurrentIndex = RefList->Current;
    st.Regime = RefBox->GetRegime();
    st.NoTrace = !HoldsTrace();
    // Measuring is set if any trace has a non-zero progress mode. CurrentMeasuring is set only
    // when that trace is the current one.
    for (int i = 0; i < st.TraceCount; ++i)
        if (RefList->GetSorData(i)->Progress.Mode != 0) {
            st.Measuring = true;
            if (i == RefList->Current) st.CurrentMeasuring = true;
        }
    if (const TSorData* s = CurrentSorData()) st.Smoothed = s->QZVParams->IsFiltered() != 0;
    // Without a frame, the slot, table and module fields keep TChildCommandState's defaults.
    if (frame) {
        st.BufferEmpty = frame->BufferSlot()->Empty != 0;
        st.TemplateEmpty = frame->TemplateSlot()->Empty != 0;
        const QWidget* table = frame->EventsTableLink().Window;
        st.TableVisible = table && table->isVisible();
        const TModules* modules = frame->ModuleHost();
        // Both analysis and info need the library object to be present, besides the module or
        // service itself.
        st.AnalysisLoaded = modules->Dll && modules->Dll->AutoModule.IsLoaded();
        st.InfoLoaded = modules->Dll && modules->Dll->InfoService;
    }
    st.Box = RefBox;
    return st;
}

// Builds a fresh snapshot for every query, so the answer reflects the window as it is at this
// moment.
TChildActionState TfrmChild::ActionState(int tag) const { return ChildActionState(tag, CommandState()); }

// A null action is ignored. The checked mark is written only for commands the rules report as
// checkable, so other actions keep whatever checked state they have.
void TfrmChild::UpdateActionState(QAction* action, int tag) {
    if (!action) return;
    const TChildActionState state = ActionState(tag);
    action->setEnabled(state.Enabled);
    if (state.HasChecked) action->setChecked(state.Checked);
}

// ---- the commands --------------------------------------------------------------------------------

void TfrmChild::RestoreKeys() {
    // Gives the keyboard back to the trace box only when this window is the active one and the
    // events table is not the active window. A table holding focus keeps it.
    if (!frame || !RefBox) return;
    QWidget* table = frame->EventsTableLink().Window;
    if (table && table->isActiveWindow()) return;
    if (IsActive()) RefBox->Activate(true);
}

// Zoom tags run first and alone: they need no frame and leave the keyboard as it is. Every other
// command runs with the trace box's keys off. Repaint and key restore follow only if RunCommand
// did not end the handling itself and the window still exists.
void TfrmChild::DoAction(int tag) {
    if (IsZoomTag(tag)) {
        ZoomByTag(tag); // the panel repaints itself
        return;
    }
    if (!frame) return;
    RefBox->Activate(false);
    // A modal dialog's event loop can delete this window during the command. The guarded pointer
    // turns null in that case, so nothing touches freed members afterwards.
    const QPointer<TfrmChild> self(this);
    const bool ended = RunCommand(tag);
    if (ended || !self) return;
    RepaintBox();
    RestoreKeys();
}

// ref and s are the current trace; first is trace 0, the window's own. Returns true only when the
// command has already settled the keyboard or the window's life: closing, or showing the events
// table. Every other path returns false, and the caller repaints and restores keys.
bool TfrmChild::RunCommand(int tag) {
    TRefBox& box = *RefBox;
    TRef* ref = CurrentRef();
    TSorData* s = ref ? ref->GetSorData() : nullptr;
    TRef* first = RefList->GetCount() > 0 ? RefList->GetRef(0) : nullptr;
    switch (tag) {
    case ctFileClose:
        close();
        // A window that stayed open (its close was refused or cancelled) takes the keyboard
        // again; a closed one is gone soon.
        if (!closed) RestoreKeys();
        return true;
    case ctFileSave: SaveCommand(); break;
    case ctFileSaveAs: SaveAs(); break;
    case ctFilePreview:
    case ctFilePrint:
        // The report gets the current value and border rectangles, so it prints what the view
        // shows. The last argument is 0 for preview and 1 for print.
        if (TModulePrint* print = frame->ModuleHost() ? frame->ModuleHost()->Print : nullptr) {
            const TRect values = box.MarkersBox->GetValueRect(), window = box.MarkersBox->GetBorderRect();
            print->PrintReport(RefList.get(), &values, &window, tag == ctFilePreview ? 0 : 1);
        }
        break;
    case ctModeLength:
    case ctModeApprox:
    case ctModeDamping:
    case ctModeReflection:
    case ctModeORL:
    case ctModeDeadZone: {
        // Each mode tag maps to exactly one regime. The readouts are then refreshed for the new
        // regime.
        static const struct {
            int tag;
            TRefRegime regime;
        } regimes[] = {{ctModeLength, rgLength},         {ctModeApprox, rgApprox}, {ctModeDamping, rgDamping},
                       {ctModeReflection, rgReflection}, {ctModeORL, rgORL},       {ctModeDeadZone, rgDeadZone}};
        for (const auto& r : regimes)
            if (r.tag == tag) box.SetRegime(r.regime);
        RefreshReadouts(true);
        break;
    }
    case ctModeRefractiveIndex:
    case ctModeBackscatter:
    case ctModeBaseRef:
    case ctModeThresholds: {
        // Without trace 0 no dialog opens.
        if (!first) break;
        // The dialogs work on the first trace; only the thresholds dialog's answer counts here
        // (the others mark the window modified through its link when they change the trace).
        const TTraceWindowLink link = TraceWindowLink(frame->DistanceUnit());
        if (tag == ctModeRefractiveIndex) {
            TfrmRI(this, first, link).exec();
        } else if (tag == ctModeBackscatter) {
            TfrmBC(this, first, link).exec();
        } else if (tag == ctModeBaseRef) {
            TfrmBase(this, first).exec();
        } else if (TfrmTH(this, first, link, UserThresholdsFile).exec() == mrOk) {
            Modified = true;
            // The event table marks by the limits just set: it is filled again.
            FillEventBar(true);
        }
        break;
    }
    case ctModeInfo:
        // The third argument is true when the current trace is a comparison rather than trace 0.
        // The window is marked modified only when RunInfo reports true.
        if (ref && frame->ModuleHost()->RunInfo(ref, QCoreApplication::instance(), RefList->Current != 0))
            Modified = true;
        break;
    case ctModeInsertEvent: InsertEvent(); break;
    case ctModeDeleteEvents: DeleteEvents(); break;
    case ctModeAnalyse: {
        if (!s) break;
        // The callback runs the library's automatic analysis on the trace it is given. Any outcome
        // other than the two handled here shows nothing. The user thresholds are checked after
        // every attempt on an existing trace.
        const TAnalyseOutcome outcome = AnalyseTrace(s, [this](TSorData* trace) {
            TAutoData request;
            request.Trace = trace;
            return frame->ModuleHost()->RunAuto(acAnalyse, &request, 0);
        });
        if (outcome == aoAnalysed) {
            Modified = true;
            FillEventBar(true);
            RefBoxMarkerPositionChanged(nullptr, 0); // the return loss follows the new events
        } else if (outcome == aoNotAnalysed) {
            // The library logged why; the user is told that nothing was analysed.
            frame->ShowStatusMessage(QString::fromStdString(DialogTextUtf8(kNotAnalysedTextId)), 15000);
        }
        CheckUserThresholds();
        break;
    }
    case ctModeTable:
        // Showing the table returns true so the table keeps the keyboard and the trace box is
        // neither repainted nor reactivated. Hiding it falls through to the normal repaint and key
        // restore.
        if (QWidget* table = frame->EventsTableLink().Window) {
            table->setVisible(!table->isVisible());
            if (table->isVisible()) return true;
        }
        break;
    case ctModeFilter: {
        if (!s) break;
        TSorFilter filter(s);
        // Toggles smoothing: Apply(0) when the trace is already filtered, Apply(5) when it is not.
        // The shared overview is redrawn only by the active window.
        filter.Apply(s->QZVParams->IsFiltered() ? 0 : 5);
        if (IsActive()) UpdateOverview();
        // Through no regime and back: the approximation lines are fitted again.
        const TRefRegime regime = box.GetRegime();
        box.SetRegime(rgNone);
        box.SetRegime(regime);
        RefreshReadouts(true);
        break;
    }
    case ctModeAveraging:
        // A device that reports one or more failed blocks is warned about first. The averaging
        // window is created once, placed at markers 1 and 3 in km, and reused and raised on later
        // calls.
        if (const int n = TransmitFaults(); n >= 1)
            Prompter().MessageBox(TransmitFaultsText(n), DialogTextUtf8(kTextTransmitFault), piNone, pbOk);
        if (!AVR) AVR = new TfrmAVR(this, CurrentRef(), MarkerKm(1), MarkerKm(3));
        AVR->show();
        AVR->raise();
        break;
    case ctModeLinearView:
        // Flips linear view and runs the activation path again. It then redraws the overview's
        // view frame at the current border rectangle.
        LinearView = !LinearView;
        FormActivate();
        if (TRefOverview* overview = frame->SyncOverview())
            overview->DrawViewFrame(true, box.MarkersBox->GetBorderRect());
        break;
    case ctModeTransmitFaults:
        Prompter().MessageBox(TransmitFaultsText(TransmitFaults()), DialogTextUtf8(kTextTransmitFault), piNone, pbOk);
        break;
    case ctMaxDb:
        if (first) {
            // Toggles the level range of trace 0 and then resets the view to it.
            ToggleLevelRange(*first->GetSorData());
            ResetView(true);
        }
        break;
    case ctCorrectZero: {
        // The flag lives in the frame state shared by all windows. It flips between 0 and 1, and
        // the message reports the new value.
        std::atomic<int32_t>& correctZero = frame->FrameState().CorrectZero;
        correctZero = correctZero ? 0 : 1;
        Prompter().MessageBox(CorrectZeroText(correctZero != 0), "!", piNone, pbOk);
        break;
    }
    case ctCmpRefCopy: CopyToSlot(frame->BufferSlot()); break;
    case ctCmpRefPaste: PasteRef(); break;
    case ctCmpRefDelete: DeleteRef(); break;
    case ctCmpTemplateCopy: CopyToSlot(frame->TemplateSlot()); break;
    case ctCmpTemplateApply: {
        TRef* slot = frame->TemplateSlot();
        // Needs a current trace and a filled template slot. The template's events are copied, and
        // its description too when the CopyDescript preference is set.
        if (!s || slot->Empty) break;
        CopyEventsFrom(s, slot->GetSorData());
        if (frame->FrameState().Preferences.CopyDescript) s->AssignInfo(*slot->GetSorData(), 0);
        FillEventBar(true);
        RefBoxMarkerPositionChanged(nullptr, 0);
        Modified = true;
        break;
    }
    case ctCmpTemplateClear:
        // Only the empty mark and the shown name change; the slot keeps its trace data.
        frame->TemplateSlot()->Empty = 1;
        frame->ShowSlotName(frame->TemplateSlot(), std::string());
        break;
    case ctCmpRefShift:
        if (ref) {
            TfrmRefShift dialog(this, ref, RefBox);
            dialog.exec();
        }
        break;
    case ctCmpRefSelect:
        SelectRef();
        FillEventBar(true);
        break;
    case ctCmpClipboardCopy:
        // QImage::copy makes an independent picture, so the clipboard keeps it even after the
        // canvas changes.
        if (TPaintBoxWidget* surface = box.SurfaceWidget(); surface && surface->ImageCanvas()) {
            const QImage picture = surface->ImageCanvas()->Image().copy();
            if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(picture);
        }
        break;
    case ctCmpWndPaste: {
        // One snapshot feeds both the target and the dialog lines. That keeps each line's Window
        // index valid for CopyTrace and the filter below. TraceWindowLines leaves this window out.
        const std::vector<TfrmChild*> windows = frame->Children();
        TChildPasteTarget target(this, frame.get(), windows);
        std::vector<std::string> names = target.ComparisonNames();
        // A window whose trace holds no points (a run refused before its first result) has
        // nothing to paste.
        std::vector<TWindowLine> lines = TraceWindowLines(windows, this);
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&windows](const TWindowLine& line) {
                                       const TSorData* s = windows[size_t(line.Window)]->CurrentSorData();
                                       return !s || s->DataPts->TNDP == 0;
                                   }),
                    lines.end());
        TfrmWndPast dialog(this, std::move(lines), names, &target);
        dialog.exec();
        break;
    }
    case ctBatchAdd:
        // The plain mode adds the trace at once. In every mode other than automatic the window is
        // marked as added even when there is no trace.
        switch (frame->FrameState().Preferences.Add2BatchMode) {
        case abmPlain:
            if (ref) frame->AddToBatch(ref, nullptr);
            AddedToBatch = true;
            break;
        case abmWithData: {
            // The fibre data first; the window counts as added whatever the dialog answered.
            TfrmAddData dialog(this, TBatchData::kDefaultFieldCount);
            if (dialog.exec() == mrOk && ref) frame->AddToBatch(ref, &dialog.Result);
            AddedToBatch = true;
            break;
        }
        default: break; // automatic: the window added its trace when it showed it
        }
        break;
    default: break; // forwarded without a command (104, the touch-panel tags)
    }
    return false;
}

// Returns 0 without a device or while a measurement runs. Otherwise it returns the device's count
// of failed blocks.
int TfrmChild::TransmitFaults() const {
    TOTDR* device = frame ? frame->Device() : nullptr;
    if (!device || frame->FrameState().Measuring) return 0;
    return device->ServiceFunction(dsBadBlocks, nullptr, nullptr);
}

// Scales a marker position to km by 0.0001, so 25000 gives 2.5. A missing marker gives 0.
double TfrmChild::MarkerKm(int i) const {
    const TMarker* marker = RefBox->GetMarker(i);
    return marker ? marker->GetPosition() * 0.0001 : 0.0;
}

// The slot takes a full copy of the current trace, and the frame shows that trace's file name as
// the slot's name.
void TfrmChild::CopyToSlot(TRef* slot) {
    TRef* ref = CurrentRef();
    if (!ref || !slot) return;
    slot->Assign(*ref);
    frame->ShowSlotName(slot, ref->FileName.c_str());
}

// A tag maps to one zoom command per axis. When both are zcNone, nothing zooms.
void TfrmChild::ZoomByTag(int tag) {
    const auto [x, y] = ZoomCommandsOfTag(tag);
    if (x == zcNone && y == zcNone) return;
    RefBox->Zoom(x, y);
}

// Every marker's position is gathered in index order and handed over with the regime. Afterwards
// the event table, the marker readouts and the modified flag all follow the edit.
void TfrmChild::InsertEvent() {
    TSorData* s = CurrentSorData();
    if (!s) return;
    int32_t positions[TRefBoxCore::kMarkersCount];
    for (int i = 0; i < TRefBoxCore::kMarkersCount; ++i) positions[i] = RefBox->GetMarker(i)->GetPosition();
    InsertEventAtMarkers(s, RefBox->GetRegime(), positions);
    FillEventBar(true);
    RefBoxMarkerPositionChanged(nullptr, 0);
    Modified = true;
}

void TfrmChild::DeleteEvents() {
    TSorData* s = CurrentSorData();
    if (!s) return;
    // Deletes the events between markers 1 and 3, then refreshes the same things InsertEvent does.
    DeleteEventsBetween(s, RefBox->GetMarker(1)->GetPosition(), RefBox->GetMarker(3)->GetPosition());
    FillEventBar(true);
    RefBoxMarkerPositionChanged(nullptr, 0);
    Modified = true;
}

// Needs a filled buffer and room in the list. The copy is flagged as pasted. The unique pointer
// owns it until Add accepts it; after that the list owns it, and on failure the copy is destroyed.
void TfrmChild::PasteRef() {
    const TRef* buffer = frame ? frame->BufferSlot() : nullptr;
    if (!buffer || buffer->Empty || !RefList->CanAdd()) return;
    auto ref = std::make_unique<TRef>();
    ref->Assign(*buffer);
    ref->Pasted = 1;
    if (!RefList->Add(ref.get())) return; // deleted with ref
    ref.release();
    FillRefList();
}

// Trace 0, the window's own trace, is never deleted. Passing through no regime and back fits the
// approximation lines again without the removed trace.
void TfrmChild::DeleteRef() {
    if (RefList->Current == 0) return;
    RemoveRef(RefList->Current); // freed here, after the event table let go of it
    const TRefRegime regime = RefBox->GetRegime();
    RefBox->SetRegime(rgNone);
    RefBox->SetRegime(regime);
    FillRefList();
    FillEventBar(true);
}

// A row outside the list is ignored. Damping draws two approximation lines and approx draws one,
// so each line asks for the new current trace's data.
void TfrmChild::SelectRef() {
    // The trace list box shows the active window's traces.
    if (!frame || !IsActive()) return;
    const int row = frame->TraceListRow();
    if (row < 0 || row >= RefList->GetCount()) return;
    RefList->Current = row;
    frame->MarkCurrentTrace(row);
    DrawOverview(false);
    UpdateStatusBar();
    TRefBox& box = *RefBox;
    if (box.GetRegime() == rgDamping) {
        RefBoxApproxLineNeedData(box.ApproxLineA.get());
        RefBoxApproxLineNeedData(box.ApproxLineB.get());
    } else if (box.GetRegime() == rgApprox) {
        RefBoxApproxLineNeedData(box.ApproxLineA.get());
    }
    FillEventBar(true);
    RefBoxMarkerPositionChanged(nullptr, 0);
}

// The overview is shared by all windows, so only the active window draws into it. Linear mode
// draws the whole trace. Otherwise it draws the trace within the current view and marks markers 1
// and 3.
void TfrmChild::DrawOverview(bool linear) {
    if (!frame || !IsActive()) return;
    TRef* ref = CurrentRef();
    TRefOverview* overview = frame->SyncOverview();
    if (!ref || !overview) return;
    if (ref->GetSorData()->DataPts->TNDP == 0) {
        // The picture draws nothing of a trace without points: the window shown before would
        // stay in it.
        overview->Canvas->FillRect(overview->Rect);
        return;
    }
    if (linear) {
        overview->DrawLinearTrace(ref);
        return;
    }
    const TMarkersBox& markers = *RefBox->MarkersBox;
    const TRect values = markers.GetValueRect(), window = markers.GetBorderRect();
    overview->DrawTrace(ref, &values, &window, kPositionsPerKm, kValuesPerDb, 0, true, true, true);
    overview->DrawMarkers(RefBox->GetMarker(1)->GetPosition(), RefBox->GetMarker(3)->GetPosition(), true);
}

// Uses ThresH.ini in the executable's directory when no user file is set, and reads its UserTH
// section. Exceeded limits show the table; it is never hidden here.
void TfrmChild::CheckUserThresholds() {
    const TSorData* s = CurrentSorData();
    if (!s || !frame) return;
    const std::string file = UserThresholdsFile.empty() ? ExecutableDir() + "ThresH.ini" : UserThresholdsFile;
    TTHU limits(file.c_str());
    limits.ReadWrite("UserTH", "r");
    QWidget* table = frame->EventsTableLink().Window;
    if (ExceedsUserThresholds(*s, limits) && table) table->show();
}

// ---- saving --------------------------------------------------------------------------------------

TChildSaveContext TfrmChild::SaveContext() {
    // The save routines receive pointers into this window and the frame state, so they update
    // Modified and SavedAsOnce in place. Without a frame, Files, Preferences and SavedAsOnce stay
    // null. The caption travels as bytes and is turned back into a path through PathText.
    TChildSaveContext c;
    c.List = RefList.get();
    c.Files = frame ? frame->ModuleHost()->Files.get() : nullptr;
    c.Preferences = frame ? &frame->FrameState().Preferences : nullptr;
    c.SavedAsOnce = frame ? &frame->FrameState().SavedAsOnce : nullptr;
    c.Modified = &Modified;
    c.Caption = windowTitle().toStdString();
    c.SetCaption = [this](const std::string& caption) { setWindowTitle(PathText(caption)); };
    return c;
}

// With ask set, SaveWindowTraces may put a question first. A cancel skips the workbook export.
void TfrmChild::Save(bool ask) {
    TChildSaveContext c = SaveContext();
    if (SaveWindowTraces(c, ask) == soCancelled) return;
    ExportSaved();
}

void TfrmChild::ExportSaved() {
    // With the main window's ExcelExport set, trace 0 also goes to a workbook named after its
    // file, whether or not the save succeeded (a save cancelled at its question or its name
    // ends before). The workbook holds the points the file holds: the measured ones of a trace
    // shown smoothed.
    if (frame && frame->FrameState().ExcelExport && RefList->GetCount() > 0) {
        const TRef* first = RefList->GetRef(0);
        TSorData stored;
        stored.AssignStored(*first->GetSorData());
        frame->ExportTraceToExcel(&stored, ReplaceExtension(first->FileName.c_str(), "xlsx"));
    }
}

// After a save the trace list is filled again, since file names may have changed. If the event
// table shows one of this window's traces, its caption is refreshed too.
void TfrmChild::SaveAs() {
    TChildSaveContext c = SaveContext();
    if (SaveWindowTracesAs(c) == soCancelled) return;
    ExportSaved();
    FillRefList();
    // The event table names the file of the trace it shows.
    const TRef* shown = frame ? frame->EventsTableRef() : nullptr;
    if (shown && frame->EventsTableLink().UpdateCaption)
        for (const TRef* ref : RefList->Items)
            if (ref == shown) frame->EventsTableLink().UpdateCaption();
}

// A trace 0 that was never saved needs a name, so it goes to Save As. Any other trace is saved in
// place after the question.
void TfrmChild::SaveCommand() {
    const TRef* first = RefList->GetCount() > 0 ? RefList->GetRef(0) : nullptr;
    if (first && first->NotSaved)
        SaveAs();
    else
        Save(true);
}

// ---- window lists --------------------------------------------------------------------------------

std::vector<TWindowLine> TraceWindowLines(const std::vector<TfrmChild*>& windows, const TfrmChild* except) {
    // Each line's Window field is the index into the windows vector, not into the result. Null
    // windows and except are skipped, and a window without traces gets an empty text.
    std::vector<TWindowLine> lines;
    for (size_t i = 0; i < windows.size(); ++i) {
        TfrmChild* w = windows[i];
        if (!w || w == except) continue;
        TWindowLine line;
        line.Window = int(i);
        if (w->RefList->GetCount() > 0) line.Text = w->RefList->GetRef(0)->FileName.c_str();
        lines.push_back(std::move(line));
    }
    return lines;
}

void ShowWindowList(TChildFrameLink* frame) {
    // Does nothing when there are no windows. Keys are off for the dialog's whole run and turned
    // back on whatever it answers.
    if (!frame || frame->ChildCount() == 0) return;
    frame->SetRefBoxKeys(false);
    const std::vector<TfrmChild*> listed = frame->Children();
    TfrmWndList dialog(frame->FrameWindow(), TraceWindowLines(listed));
    if (dialog.exec() == mrOk) {
        // The chosen window comes to the front, not minimised; it may have closed meanwhile.
        const int line = dialog.SelectedWindow();
        // The line indexes the snapshot taken before the dialog. The window is checked against the
        // current list before it is used.
        TfrmChild* chosen = line >= 0 && size_t(line) < listed.size() ? listed[size_t(line)] : nullptr;
        const std::vector<TfrmChild*> windows = frame->Children();
        if (chosen && std::find(windows.begin(), windows.end(), chosen) != windows.end()) {
            if (chosen->isMinimized()) chosen->showNormal();
            frame->ActivateChild(chosen);
        }
    }
    frame->SetRefBoxKeys(true);
}
