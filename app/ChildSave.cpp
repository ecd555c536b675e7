#include "app/ChildSave.h"

#include <utility>
#include <vector>

#include "app/base/DialogTexts.h"
#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "app/base/TraceFileNames.h"
#include "app/dialogs/FileFilters.h"
#include "host/modules/ModuleFiles.h"
#include "model/SorData.h"

namespace {

// "This file has a previous version of Bellcore format. ..."
constexpr int kTextOldRevision = 3503;

const char kUnreadBlocksQuestion[] = "Some blocks of this trace's file were not read, or are in doubt:";
const char kUnreadBlocksSave[] =
    "Saving it over the file replaces them with what the trace holds of them. Save anyway?";
const char kChangedFileQuestion[] = "This file has changed on disk since this window read or saved it:";
const char kChangedFileSave[] = "Saving replaces what it holds now. Save anyway?";

} // namespace

TSaveOutcome SaveWindowTraces(TChildSaveContext& c, bool ask) {
    if (!c.List || !c.Files || c.List->GetCount() == 0) return soCancelled;
    TRefList& list = *c.List;
    TRef* first = list.GetRef(0);
    if (ask && first->SorData->Revision < 200) {
        const int answer = Prompter().MessageBox(DialogTextUtf8(kTextOldRevision), c.Caption, piQuestion,
                                                 pbYesNoCancel);
        if (answer != prYes && answer != prNo) return soCancelled;
        if (answer == prYes) first->SorData->Revision = 200;
    }
    // Traces that would go over the file they were read from without some of its blocks.
    std::vector<TRef*> targets;
    if (list.GetOwnCount() <= 1)
        targets.push_back(first);
    else
        for (int i = 0; i < list.GetOwnCount(); ++i) targets.push_back(list.GetOwnRef(i));
    std::string unread;
    for (const TRef* ref : targets)
        if (!ref->UnreadBlocks.empty() && ref->UnreadFile == ref->FileName.c_str())
            for (const std::string& line : ref->UnreadBlocks) unread += "\n" + line;
    if (!unread.empty()) {
        const std::string text = std::string(kUnreadBlocksQuestion) + unread + "\n" + kUnreadBlocksSave;
        if (Prompter().MessageBox(text, c.Caption, piWarning, pbYesNo) != prYes) return soCancelled;
    }
    // Files that something else wrote since these traces were read from them or written to them.
    std::string changed;
    for (const TRef* ref : targets) {
        const std::string path = ref->FileName.c_str();
        if (ref->FileStateOf(path) == TRef::fsChanged) changed += "\n" + path;
    }
    if (!changed.empty()) {
        const std::string text = std::string(kChangedFileQuestion) + changed + "\n" + kChangedFileSave;
        if (Prompter().MessageBox(text, c.Caption, piWarning, pbYesNo) != prYes) return soCancelled;
    }
    bool written;
    if (list.GetOwnCount() <= 1) {
        written = c.Files->Write(first);
        if (written) first->NotSaved = 0;
    } else {
        // The own traces only: a comparison copy stands for another window's file.
        written = c.Files->WriteRefList(&list, true);
    }
    if (!written) return soFailed;
    // The file they were read from now holds what the trace holds; written elsewhere, the old
    // file still has the blocks and a later save over it asks again.
    for (TRef* ref : targets)
        if (ref->UnreadFile == ref->FileName.c_str()) {
            ref->UnreadBlocks.clear();
            ref->UnreadFile.clear();
        }
    if (c.Modified) *c.Modified = false;
    return soSaved;
}

TSaveOutcome SaveWindowTracesAs(TChildSaveContext& c) {
    if (!c.List || !c.Files || !c.Preferences || c.List->GetCount() == 0) return soCancelled;
    TRefList& list = *c.List;
    TModuleFiles& files = *c.Files;
    const TRefPreferences& p = *c.Preferences;
    TRef* first = list.GetRef(0);
    const bool group = list.GetOwnCount() > 1;

    std::string name = first->FileName.c_str();
    std::string previous = name;
    if (group) {
        TModuleFiles::StripNumberSuffix(name);
        TModuleFiles::StripNumberSuffix(previous);
    }
    if (p.FileAutonumbering && first->NotSaved && c.SavedAsOnce && *c.SavedAsOnce) {
        files.NextNumberedName(previous, -2);
        files.NextNumberedName(name, 0);
    }
    const bool structured = p.SaveAsEx && (!p.SaveAsExNewOnly || first->NotSaved);
    const int chosen = files.ExecuteSaveDialog(name, structured);
    if (chosen == 0) {
        files.NextNumberedName(previous, -1);
        return soCancelled;
    }
    // What the window was before: a save that does not reach its file leaves it so.
    const std::string caption = c.Caption;
    std::vector<std::pair<TRef*, TString>> names;
    for (int i = 0; i < list.GetOwnCount(); ++i) names.emplace_back(list.GetOwnRef(i), list.GetOwnRef(i)->FileName);
    if (list.GetOwnCount() == 0) names.emplace_back(first, first->FileName);
    const int16_t revision = first->SorData->Revision;

    if (const int chosenRevision = SaveFilterRevision(chosen)) first->SorData->Revision = int16_t(chosenRevision);
    if (c.SavedAsOnce) *c.SavedAsOnce = 1;
    first->FileName = name.c_str();
    c.Caption = FilePartOf(name);
    if (group) files.WriteLinkedGroup(&list, name, true);
    const TSaveOutcome outcome = SaveWindowTraces(c, false);
    if (outcome == soSaved) {
        if (c.SetCaption) c.SetCaption(c.Caption);
    } else {
        for (auto& [ref, old] : names) ref->FileName = old;
        first->SorData->Revision = revision;
        c.Caption = caption;
    }
    return outcome;
}

bool ChildCloseQuery(bool closeAllowed, bool remindSave, int32_t& noToAll, const bool& modified,
                     const std::function<int()>& ask, const std::function<void()>& save) {
    if (!closeAllowed) return false;
    if (!remindSave || noToAll || !modified) return true;
    switch (ask ? ask() : mrCancel) {
    case mrYes:
        if (save) save();
        return !modified; // cancelled or failed: the window stays open
    case mrNoToAll: noToAll = 1; return true;
    case mrNo: return true;
    default: return false;
    }
}
