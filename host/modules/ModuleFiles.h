// Trace files through the module host: every trace the program opens or saves goes through
// TModuleFiles. It reads and writes SOR files itself and lets the file-format modules listed
// in section "ext" of Vantrel.ini read and write other formats (chosen by the file's
// extension, called through their _ServiceFunction with the command numbers of the settings).
// It also names files: wavelengths for the traces of one window, linked groups of files, and
// the next numbered name for automatic saving.
//
// The file dialogs themselves (open dialog with trace preview, save dialog, structured
// save-as, their filters) belong to the GUI, which plugs them in through TModuleFileDialogs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/abi/ModuleApi.h"
#include "platform/DynamicLibrary.h"

class TModules;
class TRef;
class TRefList;
class TSorData;

// One entry of the format table.
struct TModuleFileExtInfo {
    std::string Ext = "sor"; // extension without the dot, compared as the settings give it
    std::string Description; // for the file dialogs
    std::string DllName;     // the module's file name
    int32_t ReadCmd = -1;    // command that reads; -1 the module does not read
    int32_t WriteCmd = -1;   // command that writes; -1 the module does not write
    int32_t StringId = -1;   // language text of the description; -1 none
    TDynamicLibrary Module;  // loaded on first use
};

// The file dialogs as the GUI provides them. This default runs no dialog (both Execute calls
// answer 0, as a cancelled dialog does) and only remembers the save dialog's file name, which
// NextNumberedName uses as the memory of the last name saved.
class TModuleFileDialogs {
public:
    virtual ~TModuleFileDialogs() = default;
    // The open dialog with trace preview: the chosen file into name and the 1-based filter
    // index; 0 when cancelled.
    virtual int ExecuteOpenDialog(std::string& name);
    // The structured save-as dialog (structured, with at least one visible row: 1 on OK) or
    // the save dialog (the chosen name with the chosen filter's extension, and the 1-based
    // filter index: 1, 2, 3 are SOR revisions 2.00, 1.10, 1.00); 0 when cancelled. The dialogs
    // do not ask about a file that is there: the trace window's save asks about every file it
    // would replace.
    virtual int ExecuteSaveDialog(std::string& name, bool structured);
    // Rebuilds the filters of both dialogs from the format table (TModuleFiles::GetEntry).
    virtual void BuildFilters();
    // The structured save-as dialog's setup file (the executable's folder + name).
    virtual void SetSaveAsExSetup(const std::string& setupFile);
    // The save dialog's file name.
    virtual std::string GetSaveFileName() const { return saveFileName; }
    virtual void SetSaveFileName(const std::string& name) { saveFileName = name; }

private:
    std::string saveFileName;
};

// How a trace that was saved smoothed is smoothed again after a native read: mode 1 (the
// stored kernel) or 5 (adaptive), as TSorFilter::Apply takes it.
using TSmoothAgainProc = void (*)(TSorData* trace, int mode);

class TModuleFiles {
public:
    // Texts of the boxes that report failures, and their built-in English.
    static constexpr int kTextReadError = 3101;  // "Error reading file."
    static constexpr int kTextWriteError = 3102; // "Error writing file."

    // ExeDir := the executable's folder; no table; the default dialogs. The module host owns
    // the object and lends it its loader and its analysis call.
    explicit TModuleFiles(TModules* modules);
    // Frees every loaded format module.
    ~TModuleFiles();
    TModuleFiles(const TModuleFiles&) = delete;
    TModuleFiles& operator=(const TModuleFiles&) = delete;

    // Reads the format table from section "ext" of ExeDir + "Vantrel.ini" and takes the GUI's
    // dialogs (not owned; null keeps the default). Called once by the main window.
    void Init(TModuleFileDialogs* dialogs = nullptr);
    // Reads the format table from an ini file: without section "ext" the table stays empty
    // (Count 0); else Count := 3 + the value of "count" (taken within 0..99) and the entries
    // of keys "act_01", "ext_01" ...
    void ReadFormatTable(const std::string& iniPath);

    // The dialogs (see TModuleFileDialogs).
    int ExecuteOpenDialog(std::string& name) { return Dialogs().ExecuteOpenDialog(name); }
    int ExecuteSaveDialog(std::string& name, bool structured) { return Dialogs().ExecuteSaveDialog(name, structured); }
    void BuildFilters() { Dialogs().BuildFilters(); }
    void SetSaveAsExSetup(const std::string& setupFile) { Dialogs().SetSaveAsExSetup(setupFile); }
    TModuleFileDialogs& Dialogs() { return dialogs ? *dialogs : defaultDialogs; }

    // Count - 2, or 0 without a table.
    int GetFormatCount() const;
    // Ext of entry i + 2 for 0 <= i <= GetFormatCount() (format 0 is SOR, the last one the
    // spare entry); empty otherwise.
    std::string GetFormatExt(int i) const;
    // Table entry i (0 .. Count), or null.
    const TModuleFileExtInfo* GetEntry(int i) const;

    // Reads the file named by ref's FileName into its trace: through the first format module
    // listed for the file's lower-cased extension with a read command, else natively as SOR
    // (a trace saved smoothed is smoothed again). A name that is no readable regular file is not
    // opened at all. False when the file could not be read; why then goes into *why (when
    // given): no such file, not a regular file, not a SOR trace, or the damaged block and its
    // offset. A native read that skipped, refused, doubted or missed blocks fills ref's
    // UnreadBlocks, each line saying what the read did with the block. A
    // trace read gets the file's stamp as it was before the read (TRef::Stamp).
    bool Read(TRef* ref, std::string* why = nullptr);
    // Read; a trace without key events then gets them from the analysis library (command 5,
    // value -1). On failure logs "error loading data from file" with the path and the reason
    // (source 'D'), shows text 3101 and the reason with the path as caption, and gives false.
    // A trace read without some of its blocks, or with blocks in doubt, is opened, and the user is
    // told which blocks, why and what the read did with each (a warning box, and the log).
    bool LoadDataFile(TRef* ref);
    // Writes ref's trace to its FileName: through a format module, else natively as SOR (".sor"
    // appended to FileName when its extension is not sor), through a temporary file in the same
    // folder renamed over the target only when everything was written. On failure logs
    // "error writing data to file" (source 'D'), shows text 3102 with the path as caption and
    // gives false; the file that was there stays as it was. A trace written gets the stamp of
    // the file it wrote (TRef::Stamp).
    bool Write(TRef* ref);
    // The file Write writes a trace named name to: name itself when a format module is listed
    // for its extension or the extension is sor, else name + ".sor".
    std::string WritePath(const std::string& name) const;
    // The files WriteLinkedGroup(list, name, ownOnly) writes, one for each member of the group in
    // the list's order.
    std::vector<std::string> LinkedGroupPaths(const TRefList& list, const std::string& name, bool ownOnly) const;
    // Writes every trace of the list (only those that are not pasted copies when ownOnly);
    // each one written gets NotSaved := 0. False when any of them was not written.
    bool WriteRefList(TRefList* list, bool ownOnly);
    // Saves the traces of one window as a group of linked files: each gets the path base + "_"
    // + its nominal wavelength (base: name without its extension), the revision of the list's
    // first trace and the names of the other members in its QZVParams, and is written; NotSaved
    // := 0 for each one written. Two traces of one wavelength do not share a name: the second
    // gets "-2" after the wavelength, the third "-3", and so on. False when any was not written.
    bool WriteLinkedGroup(TRefList* list, const std::string& name, bool ownOnly);
    // Every own trace of the list: FileName := base + "_" + its nominal wavelength + extension,
    // base and extension from the first trace's FileName (repeated wavelengths as above).
    bool AppendWavelengthToNames(TRefList* list);
    // Folder + the file name without its extension cut at its last '_' + the extension; a name
    // without '_' in its file name stays. Always true.
    static bool StripNumberSuffix(std::string& name);
    // Mode -1: the save dialog's file name := name; mode -2: name := that file name; both give
    // false, as does any other negative mode. Mode 0 or more: false (name unchanged) while the
    // save dialog has no file name; else name := that name with "_" and the number behind its
    // last '_' plus one ("%.2d"; 1 when no number ends it) before its extension, and true.
    bool NextNumberedName(std::string& name, int mode);

    std::string ExeDir;                            // with its trailing '/'
    int Count = 0;                                 // entries in use: 3 + count of section "ext"; 0 without a table
    std::unique_ptr<TModuleFileExtInfo[]> Entries; // Count + 1 entries, or null
    // The smoothing of a trace read natively that its QZVParams mark as smoothed: the
    // smoothing filter (TSorFilter::Apply) unless replaced; null leaves the points as read
    // (the unsmoothed ones, which the file stores).
    TSmoothAgainProc SmoothAgain;

private:
    // The index of the first entry for ext with a command for the operation; -1 when none.
    int EntryFor(const std::string& ext, bool write) const;
    // The bound _ServiceFunction of the first entry for ext with a command for the operation,
    // with its index and command; null when no entry fits or the first that fits cannot be
    // loaded or has no _ServiceFunction.
    TFormatServiceProc FindModule(const std::string& ext, bool write, int* index, int* command);
    bool ReadNative(TRef* ref, std::string* why);
    // Logs the failure and shows text 3102 with the file and, when known, what the system said
    // went wrong (cause, without its full stop), the file as the caption.
    static void ReportWriteError(const std::string& path, const std::string& cause = std::string());
    // The warning that ref was read without some blocks of its file.
    static void ReportUnreadBlocks(const TRef& ref);
    // Write; NotSaved := 0 when the trace reached its file.
    bool WriteMarkingSaved(TRef* ref);

    TModules* modules;
    TModuleFileDialogs defaultDialogs;
    TModuleFileDialogs* dialogs = nullptr;
};
