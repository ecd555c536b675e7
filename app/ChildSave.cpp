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
const char kExistingFileQuestion[] = "This file is already there:";
const char kExistingFilesQuestion[] = "These files are already there:";
const char kReplaceFileSave[] = "Saving replaces what it holds now. Save anyway?";
const char kReplaceFilesSave[] = "Saving replaces what they hold now. Save anyway?";

// A trace of the window and the file a save writes it to.
struct TSaveTarget {
    TRef* Ref;
    std::string Path;
};

// The traces Save writes under their present names: trace 0 alone, or every own trace (never
// the pasted comparison copies, which belong to other files).
std::vector<TSaveTarget> SaveTargets(TRefList& list, const TModuleFiles& files) {
    std::vector<TSaveTarget> targets;
    if (list.GetOwnCount() <= 1)
        targets.push_back({list.GetRef(0), files.WritePath(list.GetRef(0)->FileName.c_str())});
    else
        for (int i = 0; i < list.GetOwnCount(); ++i)
            targets.push_back({list.GetOwnRef(i), files.WritePath(list.GetOwnRef(i)->FileName.c_str())});
    return targets;
}

// The traces SaveAs writes under the name chosen: trace 0 alone to that name, or every own
// trace to its group file "<base>_<wavelength>.sor".
std::vector<TSaveTarget> SaveAsTargets(TRefList& list, const TModuleFiles& files, const std::string& name) {
    if (list.GetOwnCount() <= 1) return {{list.GetRef(0), files.WritePath(name)}};
    const std::vector<std::string> paths = files.LinkedGroupPaths(list, name, true);
    std::vector<TSaveTarget> targets;
    for (int i = 0; i < list.GetOwnCount() && size_t(i) < paths.size(); ++i)
        targets.push_back({list.GetOwnRef(i), paths[size_t(i)]});
    return targets;
}

// The lines of a question: the head, each path on a line of its own.
std::string Listed(const char* head, const std::vector<std::string>& paths) {
    std::string text = head;
    for (const std::string& path : paths) text += "\n" + path;
    return text;
}

// Whether the targets may go over the files that are there, asking the user first (Yes/No)
// about a file whose trace was read from it without some of its blocks or with blocks in doubt
// (TRef::UnreadBlocks), and then, in one question, about every file that is not as its trace
// last read or wrote it: changed on disk since (another window or a measurement wrote it), or
// a file the trace has not read or written last. No to either: nothing may be written, since
// the window's traces are saved together or not at all (a linked group whose files mixed this
// save and earlier ones would name members that no longer belong to it). An unattended run's
// prompter answers No, so nothing is replaced and its log has the question.
bool MayReplace(const std::vector<TSaveTarget>& targets, const std::string& caption) {
    std::string unread;
    for (const TSaveTarget& t : targets)
        if (!t.Ref->UnreadBlocks.empty() && t.Ref->UnreadFile == t.Path)
            for (const std::string& line : t.Ref->UnreadBlocks) unread += "\n" + line;
    if (!unread.empty()) {
        const std::string text = std::string(kUnreadBlocksQuestion) + unread + "\n" + kUnreadBlocksSave;
        if (Prompter().MessageBox(text, caption, piWarning, pbYesNo) != prYes) return false;
    }
    std::vector<std::string> changed, existing;
    for (const TSaveTarget& t : targets) {
        const TRef::TFileState state = t.Ref->FileStateOf(t.Path);
        if (state == TRef::fsChanged) changed.push_back(t.Path);
        if (state == TRef::fsUnseen) existing.push_back(t.Path);
    }
    if (changed.empty() && existing.empty()) return true;
    std::string text;
    if (!changed.empty()) text = Listed(kChangedFileQuestion, changed) + "\n";
    if (!existing.empty())
        text += Listed(existing.size() == 1 ? kExistingFileQuestion : kExistingFilesQuestion, existing) + "\n";
    text += changed.size() + existing.size() == 1 ? kReplaceFileSave : kReplaceFilesSave;
    return Prompter().MessageBox(text, caption, piWarning, pbYesNo) == prYes;
}

// Writes the window's traces to their files, without questions: trace 0 alone, or every own
// trace (with groupName, as the linked group of that name). Traces written are no longer
// NotSaved; only when all of them reached their files is the window no longer Modified.
TSaveOutcome WriteTraces(TChildSaveContext& c, const std::vector<TSaveTarget>& targets,
                         const std::string* groupName = nullptr) {
    TRefList& list = *c.List;
    bool written;
    if (list.GetOwnCount() <= 1) {
        TRef* first = list.GetRef(0);
        written = c.Files->Write(first);
        if (written) first->NotSaved = 0;
    } else if (groupName) {
        written = c.Files->WriteLinkedGroup(&list, *groupName, true);
    } else {
        // The own traces only: a comparison copy stands for another window's file.
        written = c.Files->WriteRefList(&list, true);
    }
    if (!written) return soFailed;
    // The file they were read from now holds what the trace holds; written elsewhere, the old
    // file still has the blocks and a later save over it asks again.
    for (const TSaveTarget& t : targets)
        if (t.Ref->UnreadFile == t.Ref->FileName.c_str()) {
            t.Ref->UnreadBlocks.clear();
            t.Ref->UnreadFile.clear();
        }
    if (c.Modified) *c.Modified = false;
    return soSaved;
}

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
    const std::vector<TSaveTarget> targets = SaveTargets(list, *c.Files);
    if (!MayReplace(targets, c.Caption)) return soCancelled;
    return WriteTraces(c, targets);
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
    // The files the traces go to under the new name are asked about before any is written; No
    // changes nothing, as Cancel does.
    const std::vector<TSaveTarget> targets = chosen != 0 ? SaveAsTargets(list, files, name)
                                                         : std::vector<TSaveTarget>();
    if (chosen == 0 || !MayReplace(targets, FilePartOf(name))) {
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
    // Saved without the revision question, several own traces as a linked group; the files were
    // asked about above.
    const TSaveOutcome outcome = WriteTraces(c, targets, group ? &name : nullptr);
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
