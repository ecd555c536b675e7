// Saving a trace window's traces without widgets: Save (under their present names, with the
// question whether an older-format trace should be saved as revision 2.00), SaveAs (a name from
// the save dialogs, numbered names for new traces, linked groups of several own traces) and the
// question before a modified window closes. The trace window fills a context with its traces
// and flags; the files and dialogs are the module host's (TModuleFiles), message boxes go
// through the prompter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TModuleFiles;
class TRefList;
class TRefPreferences;

// What saving needs of the window and the main window.
struct TChildSaveContext {
    TRefList* List = nullptr;                     // the window's traces
    TModuleFiles* Files = nullptr;                // writes them, runs the save dialogs
    const TRefPreferences* Preferences = nullptr; // FileAutonumbering, SaveAsEx, SaveAsExNewOnly
    uint8_t* SavedAsOnce = nullptr;               // the main window's flag
    bool* Modified = nullptr;                     // the window's flag
    std::string Caption;                          // the window's caption (UTF-8)
    // SaveAs names the window after its new file (the file name part, UTF-8).
    std::function<void(const std::string& caption)> SetCaption;
};

enum TSaveOutcome : int {
    soCancelled = 0, // the user cancelled; nothing was written
    soSaved,         // every trace reached its file; the window is no longer modified
    soFailed,        // a write failed (reported by the file services); the window stays modified
};

// Save: when ask and trace 0's revision is below 200, the prompter asks text 3503 (Yes/No/
// Cancel, the window's caption as caption): Cancel writes nothing, Yes makes it 200. A trace
// that goes over the file it was read from without some of that file's blocks, or with blocks
// in doubt (TRef::UnreadBlocks), is written only when the user agrees (Yes/No, the blocks
// listed); No writes nothing. Then one question (Yes/No) names every file the save would
// replace that is not as its trace last read or wrote it: changed on disk since (another window
// or a measurement wrote it), or a file the trace has not read or written last (a name a
// measurement series gave it by wavelength); No writes none of the window's traces. An
// unattended run's prompter answers No, so nothing is overwritten. Then with at most one own
// trace trace 0 is written; with more, every own trace (never the pasted comparison copies,
// which belong to other files). Traces written are no longer NotSaved; only when all of them
// reached their files is the window no longer Modified.
TSaveOutcome SaveWindowTraces(TChildSaveContext& c, bool ask);

// SaveAs: the name starts from trace 0's file name (without a linked group's "_" suffix when
// the window has several own traces); a new trace under FileAutonumbering after a first named
// save gets the next numbered name after the save dialog's last one. The structured save-as is
// used when SaveAsEx is on (for new traces only under SaveAsExNewOnly). Cancelled: the save
// dialog's name goes back and nothing changes. Otherwise the files the name gives (trace 0's,
// or each group member's "<base>_<wavelength>.sor") are asked about as Save asks, before any
// is written; No changes nothing, as Cancel. Then filter lines 1..3 (and the structured
// dialog) set trace 0's revision 200, 110, 100 (SaveFilterRevision); trace 0 takes the name;
// it is saved without further questions, several own traces once, as a linked group. Only when every trace reached its file does the window take the file name part of
// the new name; otherwise the traces keep their names and trace 0 its revision.
TSaveOutcome SaveWindowTracesAs(TChildSaveContext& c);

// The close question of a window, as FormCloseQuery asks it. Not allowed to close (a
// measurement writes into it): false. No question when RemindSave is off, when the main window's
// NoToAll is set or when the window is not modified: true. Otherwise ask() gives the answer
// (TModalResult): Cancel false; Yes runs save() and allows closing only when the window is no
// longer modified; No to all sets noToAll; No allows closing.
bool ChildCloseQuery(bool closeAllowed, bool remindSave, int32_t& noToAll, const bool& modified,
                     const std::function<int()>& ask, const std::function<void()>& save);
