/*
 * Reads and writes trace files, choosing by the file's extension between the file-format modules
 * of the table from section "ext" and the native SOR reader and writer, and builds the names of
 * grouped and numbered files. ReadFormatTable (run by Init) must fill Entries before any lookup;
 * EntryFor and FindModule search it from entry 3, and FindModule loads a module into its entry
 * through the host's loader on first use. Read and Write try the module first, fall back to native
 * SOR and stamp the ref only when they succeed. LoadDataFile and the list writers wrap them with
 * log lines and message boxes.
 */
#include "host/modules/ModuleFiles.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "analysis/math/SorFilter.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/base/StringResource.h"
#include "host/abi/AutoData.h"
#include "host/modules/ModuleDll.h"
#include "host/modules/Modules.h"
#include "model/FileStamp.h"
#include "model/Ini.h"
#include "model/LogFile.h"
#include "model/RegularFile.h"
#include "model/SorData.h"
#include "model/SorReadNotes.h"
#include "model/SorSave.h"
#include "model/SorString.h"
#include "platform/ExeDir.h"

namespace {

// Built-in English that BoxText falls back to while the language table has no kTextReadError or
// kTextWriteError.
const char kReadErrorText[] = "Error reading file.";
const char kWriteErrorText[] = "Error writing file.";
const char kWriteErrorLog[] = "error writing data to file";
// Heading and closing line of ReportUnreadBlocks' warning box, which puts one block per line
// between them.
const char kUnreadBlocksText[] = "Some blocks of this file were not read, or are in doubt:";
const char kUnreadBlocksHint[] =
    "Saving the trace over this file replaces these blocks with what the trace holds of them.";

// A path split into its folder (with the trailing '/'), its file name without the extension,
// and the extension with its dot (from the last '.' of the file name; empty without one).
struct TPathParts {
    std::string Folder, Stem, Ext;
};

// Only the file name is searched for the dot, so a dot in a folder never counts: "/d/x.tar.gz"
// gives "/d/", "x.tar", ".gz"; "/d.x/y" gives an empty Ext.
TPathParts SplitPath(const std::string& path) {
    TPathParts p;
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    p.Folder = path.substr(0, nameStart);
    std::string name = path.substr(nameStart);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        p.Stem = name;
    } else {
        p.Stem = name.substr(0, dot);
        p.Ext = name.substr(dot);
    }
    return p;
}

// The extension of the path without its dot, in lower case (ASCII letters).
std::string LowerExt(const std::string& path) {
    // "A.SOR" gives "sor"; a name without a dot gives "".
    std::string ext = SplitPath(path).Ext;
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

// "/d/run.sor" gives "/d/run"; a name without an extension comes back unchanged.
std::string WithoutExt(const std::string& path) {
    TPathParts p = SplitPath(path);
    return p.Folder + p.Stem;
}

// The language table's text of a box, or its built-in English while no table is set.
std::string BoxText(int id, const char* english) {
    TStringResource* table = StringTable();
    // The table holds UTF-16 text; the boxes take UTF-8.
    if (table && table->Has(id)) return Utf16ToUtf8(table->GetWide(id).c_str());
    return english;
}

// The traces a list operation works on: every entry, or the own ones (not pasted) in order.
std::vector<TRef*> Members(const TRefList& list, bool ownOnly) {
    std::vector<TRef*> refs;
    for (TRef* ref : list.Items)
        if (!ownOnly || ref->Pasted == 0) refs.push_back(ref);
    return refs;
}

// base + "_" + the nominal wavelength of each trace ("%hd"); a wavelength met before in the
// list gets "-2", "-3" ... after it, so that no two traces of one group share a name.
std::vector<std::string> WavelengthNames(const std::vector<TRef*>& refs, const std::string& base) {
    std::vector<std::string> names;
    std::vector<int16_t> seen;
    for (TRef* ref : refs) {
        int16_t nw = ref->SorData->GenParams->NW;
        // repeat counts the earlier traces with this wavelength: NW 1310, 1550, 1310 give
        // base_1310, base_1550, base_1310-2.
        int repeat = 1;
        for (int16_t s : seen)
            if (s == nw) ++repeat;
        seen.push_back(nw);
        char suffix[32];
        if (repeat > 1)
            std::snprintf(suffix, sizeof suffix, "_%hd-%d", nw, repeat);
        else
            std::snprintf(suffix, sizeof suffix, "_%hd", nw);
        names.push_back(base + suffix);
    }
    return names;
}

// Creates the folder of the path when it does not exist. A failure shows when the file is
// opened.
void CreateFolderOf(const std::string& path) {
    std::string folder = SplitPath(path).Folder;
    if (folder.empty()) return;
    std::error_code ec;
    // The error_code overload does not throw, so a folder that cannot be made is only noticed when
    // the file is opened.
    std::filesystem::create_directories(std::filesystem::path(folder), ec);
}

// The smoothing filter of the trace, as the trace window applies it.
void SmoothWithFilter(TSorData* trace, int mode) {
    TSorFilter filter(trace);
    filter.Apply(mode);
}

// Reads "%d| %d" into the two commands; a number that is not there leaves its command.
void ReadCommands(const char* text, int32_t* readCmd, int32_t* writeCmd) {
    int value = 0;
    const char* end = nullptr;
    // Without a leading number both commands keep their values; end is left just behind the number
    // scanned.
    if (!IniScanInt(text, &value, &end)) return;
    *readCmd = value;
    // "2|3" gives read 2 and write 3; "4" sets only the read command, so the write command stays
    // -1.
    if (*end != '|') return;
    if (IniScanInt(end + 1, &value)) *writeCmd = value;
}

} // namespace

// ---- Dialogs without a GUI -------------------------------------------------------------------

int TModuleFileDialogs::ExecuteOpenDialog(std::string&) { return 0; }
int TModuleFileDialogs::ExecuteSaveDialog(std::string&, bool) { return 0; }
void TModuleFileDialogs::BuildFilters() {}
void TModuleFileDialogs::SetSaveAsExSetup(const std::string&) {}

// ---- TModuleFiles ----------------------------------------------------------------------------

TModuleFiles::TModuleFiles(TModules* owner) : ExeDir(ExecutableDir()), SmoothAgain(SmoothWithFilter), modules(owner) {}

TModuleFiles::~TModuleFiles() = default;

void TModuleFiles::Init(TModuleFileDialogs* guiDialogs) {
    // Runs again on each call; ReadFormatTable drops the old table first.
    ReadFormatTable(ExeDir + "Vantrel.ini");
    if (guiDialogs) dialogs = guiDialogs;
}

void TModuleFiles::ReadFormatTable(const std::string& iniPath) {
    // Reset first, so an ini file that does not load or lacks section "ext" leaves Count 0 and
    // Entries null.
    Entries.reset();
    Count = 0;
    TIni ini(iniPath.c_str());
    if (ini.Load() != 0) return;
    TIniSection* section = ini.FindSection("ext");
    if (!section) return;

    // With count 2: Count 5 and six entries (0..5); the loop fills entries 3 and 4 from
    // act_01/ext_01 and act_02/ext_02, while entries 0..2 and 5 keep their defaults.
    Count = ClampListedModuleCount(section->ReadInteger("count", 0, 0)) + 3;
    Entries = std::make_unique<TModuleFileExtInfo[]>(size_t(Count) + 1);
    for (int i = 3; i < Count; ++i) {
        TModuleFileExtInfo& e = Entries[size_t(i)];
        std::string act = section->ReadString(ListedModuleKey("act_", i - 2).c_str(), "");
        size_t bar = act.find('|');
        // An entry whose act value has no '|' keeps both commands at -1, so EntryFor never picks
        // it.
        if (bar == std::string::npos) continue;
        e.DllName = act.substr(0, bar);
        ReadCommands(act.c_str() + bar + 1, &e.ReadCmd, &e.WriteCmd);

        std::string ext = section->ReadString(ListedModuleKey("ext_", i - 2).c_str(), "");
        if (ext.empty()) continue;
        e.StringId = -1;
        size_t first = ext.find('|');
        if (first == std::string::npos) continue;
        // "dat|Data files|3105" gives StringId 3105, Ext "dat" and Description "Data files";
        // without a second '|' everything after the first is the description.
        size_t second = ext.find('|', first + 1);
        if (second != std::string::npos) {
            int id = 0;
            if (IniScanInt(ext.c_str() + second + 1, &id)) e.StringId = id;
            ext.resize(second);
        }
        e.Ext = ext.substr(0, first);
        e.Description = ext.substr(first + 1);
    }
}

int TModuleFiles::GetFormatCount() const { return Entries ? Count - 2 : 0; }

std::string TModuleFiles::GetFormatExt(int i) const {
    // Format i is entry i + 2; with Count 5, i runs 0..3 over entries 2..5, the last being the
    // spare entry that the Count + 1 allocation provides.
    if (!Entries || i < 0 || i > GetFormatCount()) return std::string();
    return Entries[size_t(i) + 2].Ext;
}

const TModuleFileExtInfo* TModuleFiles::GetEntry(int i) const {
    if (!Entries || i < 0 || i > Count) return nullptr;
    return &Entries[size_t(i)];
}

int TModuleFiles::EntryFor(const std::string& ext, bool write) const {
    // Entries are filled from 3 on; they are searched in the settings' order and the first that
    // fits wins.
    for (int i = 3; i < Count; ++i) {
        const TModuleFileExtInfo& e = Entries[size_t(i)];
        // Callers pass LowerExt's lower-case form, so only an Ext written in lower case in the
        // settings can match.
        if ((write ? e.WriteCmd : e.ReadCmd) != -1 && e.Ext == ext) return i;
    }
    return -1;
}

TFormatServiceProc TModuleFiles::FindModule(const std::string& ext, bool write, int* index, int* command) {
    // The first entry that fits is the only one tried.
    const int i = EntryFor(ext, write);
    if (i < 0) return nullptr;
    TModuleFileExtInfo& e = Entries[size_t(i)];
    // The module stays loaded in its entry for later calls; a failed load gives null, and Read and
    // Write then fall back to native SOR.
    if (!e.Module.IsLoaded()) {
        if (!modules || !modules->Dll || !modules->Dll->LoadModule(e.Module, e.DllName, true)) return nullptr;
    }
    TFormatServiceProc service = BindExport<TFormatServiceProc>(e.Module, kExportServiceFunction);
    // index and command are written only when a service was bound.
    if (service) {
        *index = i;
        *command = write ? e.WriteCmd : e.ReadCmd;
    }
    return service;
}

bool TModuleFiles::Read(TRef* ref, std::string* why) {
    std::string reason;
    // A local reason lets the code below write *why without checking for null.
    if (!why) why = &reason;
    if (!ref) return false;
    // Cleared so that notes of an earlier read of this ref do not carry over.
    ref->UnreadBlocks.clear();
    ref->UnreadFile.clear();
    std::string path = ref->FileName.c_str();
    // A folder fails to read, and a pipe or a device would make a reader wait for ever.
    *why = FileOpenProblem(path);
    if (!why->empty()) return false;
    // Taken before the read: a file that changes while it is read differs from it afterwards.
    const TFileStamp stamp = FileStampOf(path);
    // Returns true so that it can follow ReadNative in one expression, stamping only after a read
    // that worked.
    auto stamped = [&] {
        ref->StampFile = path;
        ref->Stamp = stamp;
        return true;
    };
    try {
        int index = 0, command = 0;
        if (TFormatServiceProc service = FindModule(LowerExt(path), false, &index, &command)) {
            // The module reads into a separate TRef, so a module that fails leaves ref's trace as
            // it was; only a nonzero answer copies it over, and zero falls through to the native
            // read.
            TRef temp(ref->FileName);
            if (service(command, &index, &temp) != 0) {
                ref->SorData->Assign(*temp.SorData);
                return stamped();
            }
        }
        return ReadNative(ref, why) && stamped();
    } catch (...) {
        if (why->empty()) *why = "the file could not be read";
        return false;
    }
}

bool TModuleFiles::ReadNative(TRef* ref, std::string* why) {
    TSorData* trace = ref->SorData;
    TSorReadNotes notes;
    // The reason comes from the first failure note; a failing Map block means the file is not a
    // SOR trace at all.
    auto failure = [&notes, why] {
        const TSorReadNote* f = notes.Failure();
        if (!f)
            *why = "the file could not be read";
        else if (f->Block == "Map")
            *why = "not a SOR trace (its Map block at offset " + std::to_string(f->Offset) + ": " + f->Reason + ")";
        else
            *why = "damaged " + f->Text();
    };
    try {
        TSorFile file(ref->FileName.c_str(), "rb");
        trace->Read(&file);
        if (file.status != sfOk) {
            failure();
            return false;
        }
    } catch (...) {
        failure();
        // Rethrown with *why already set, so Read's handler reports this reason instead of its
        // general one.
        throw;
    }
    for (const TSorReadNote& n : notes.Unread()) ref->UnreadBlocks.push_back(n.Text());
    // UnreadFile keeps the path the warning names.
    if (!ref->UnreadBlocks.empty()) ref->UnreadFile = ref->FileName.c_str();
    // Mode 1 when FLevel is nonzero, otherwise 5; with SmoothAgain null the points stay as read.
    if (trace->QZVParams->IsFiltered() && SmoothAgain) SmoothAgain(trace, trace->QZVParams->FLevel != 0 ? 1 : 5);
    return true;
}

bool TModuleFiles::LoadDataFile(TRef* ref) {
    std::string why;
    if (ref && Read(ref, &why)) {
        TSorData* trace = ref->SorData;
        if (!ref->UnreadBlocks.empty()) ReportUnreadBlocks(*ref);
        // Analysis runs only for a trace without key events, with command acAnalyseIfNoEnd and
        // value -1.
        if (modules && trace->KeyEvents->Events->GetCount() == 0) {
            TAutoData request;
            request.Trace = trace;
            modules->RunAuto(acAnalyseIfNoEnd, &request, -1);
        }
        return true;
    }
    std::string path = ref ? ref->FileName.c_str() : "";
    LogError('D', "error loading data from file", (path + ": " + why).c_str());
    std::string text = BoxText(kTextReadError, kReadErrorText);
    if (!why.empty()) {
        // The reason starts lower case for the log; the box gets it capitalised with a full stop:
        // "Not a SOR trace (...)."
        why[0] = char(std::toupper(static_cast<unsigned char>(why[0])));
        text += "\n" + why + ".";
    }
    Prompter().MessageBox(text, path, piError, pbOk);
    return false;
}

void TModuleFiles::ReportUnreadBlocks(const TRef& ref) {
    std::string lines;
    for (const std::string& line : ref.UnreadBlocks) {
        LogWarning('D', "block not read or in doubt:", (ref.UnreadFile + ": " + line).c_str());
        lines += "\n" + line;
    }
    Prompter().MessageBox(std::string(kUnreadBlocksText) + lines + "\n" + kUnreadBlocksHint, ref.UnreadFile, piWarning,
                          pbOk);
}

bool TModuleFiles::Write(TRef* ref) {
    if (!ref) return false;
    std::string path = ref->FileName.c_str();
    std::string cause;
    try {
        // The folder is created first; if that fails, the write below fails when it opens the
        // file.
        CreateFolderOf(path);
        int index = 0, command = 0;
        // The file now holds this trace: a later save over it asks only when it changes again.
        auto stamped = [&] {
            ref->StampFile = path;
            ref->Stamp = FileStampOf(path);
            return true;
        };
        // The module is tried with the name's own extension; a nonzero answer means written.
        if (TFormatServiceProc service = FindModule(LowerExt(path), true, &index, &command)) {
            if (service(command, &index, ref) != 0) return stamped();
        }
        // "run.txt" becomes "run.txt.sor", and FileName follows, so the trace keeps the name it
        // was written under.
        if (LowerExt(path) != "sor") {
            path += ".sor";
            ref->FileName = path.c_str();
        }
        // Natively through a temporary file that replaces the target only when it is whole.
        if (WriteSorFile(*ref->SorData, ref->FileName.c_str(), &cause)) return stamped();
    } catch (...) {
    }
    // Reached after a failed native write or any exception; path then already ends in ".sor" when
    // it was appended.
    ReportWriteError(path, cause);
    return false;
}

void TModuleFiles::ReportWriteError(const std::string& path, const std::string& cause) {
    LogError('D', kWriteErrorLog, path.c_str());
    std::string text = BoxText(kTextWriteError, kWriteErrorText);
    if (!path.empty()) text += "\n" + path;
    // With both: "Error writing file.\n/d/a.sor: disk full."; without a path the cause gets a line
    // of its own.
    if (!cause.empty()) text += (path.empty() ? "\n" : ": ") + cause + ".";
    Prompter().MessageBox(text, path, piError, pbOk);
}

bool TModuleFiles::WriteMarkingSaved(TRef* ref) {
    if (!Write(ref)) return false;
    // NotSaved is cleared only after Write succeeded.
    ref->NotSaved = 0;
    return true;
}

bool TModuleFiles::WriteRefList(TRefList* list, bool ownOnly) {
    if (!list) return false;
    try {
        bool all = true;
        // A failure does not stop the loop: every trace is tried, and any failure makes the result
        // false.
        for (TRef* ref : Members(*list, ownOnly))
            if (!WriteMarkingSaved(ref)) all = false;
        return all;
    } catch (...) {
        ReportWriteError("");
        return false;
    }
}

std::string TModuleFiles::WritePath(const std::string& name) const {
    const std::string ext = LowerExt(name);
    // "x.dat" stays when a module writes dat; "x.txt" becomes "x.txt.sor".
    return ext == "sor" || EntryFor(ext, true) >= 0 ? name : name + ".sor";
}

std::vector<std::string> TModuleFiles::LinkedGroupPaths(const TRefList& list, const std::string& name,
                                                        bool ownOnly) const {
    // The same names WriteLinkedGroup gives, passed through WritePath as Write would treat them.
    std::vector<std::string> paths = WavelengthNames(Members(list, ownOnly), WithoutExt(name));
    for (std::string& path : paths) path = WritePath(path);
    return paths;
}

bool TModuleFiles::WriteLinkedGroup(TRefList* list, const std::string& name, bool ownOnly) {
    if (!list) return false;
    std::string last;
    try {
        std::vector<TRef*> refs = Members(*list, ownOnly);
        // An empty group counts as written.
        if (refs.empty()) return true;
        std::string base = WithoutExt(name);
        std::vector<std::string> paths = WavelengthNames(refs, base);
        // The revision comes from the list's entry 0, even when ownOnly leaves that entry out.
        int16_t revision = list->GetSorData(0)->Revision;
        bool all = true;
        for (size_t i = 0; i < refs.size(); ++i) {
            TRef* ref = refs[i];
            last = paths[i];
            ref->FileName = paths[i].c_str();
            TSorData* trace = ref->SorData;
            trace->Revision = revision;
            TSorBlockQZVParameters* qzv = trace->QZVParams;
            // Each file links the other n - 1 members; k fills slots 0..n-2 in list order,
            // skipping the trace itself.
            qzv->SetTNWL(int(refs.size()) - 1);
            size_t k = 0;
            for (size_t j = 0; j < refs.size(); ++j) {
                if (j == i) continue;
                // With an empty base the other member's FileName is used as it stands then
                // (earlier members already renamed); otherwise its path with ".sor", which is
                // where Write puts a name without an extension.
                TString linked = base.empty() ? refs[j]->FileName : TString((paths[j] + ".sor").c_str());
                qzv->WideNames[k] = NarrowToWide(linked);
                qzv->Names[k] = linked;
                ++k;
            }
            // The remaining members are still written after a failure.
            if (!WriteMarkingSaved(ref)) all = false;
        }
        return all;
    } catch (...) {
        // last names the member being handled when the exception was thrown.
        ReportWriteError(last);
        return false;
    }
}

bool TModuleFiles::AppendWavelengthToNames(TRefList* list) {
    // An empty list is left as it is and counts as success.
    if (!list || list->GetCount() == 0) return true;
    TPathParts first = SplitPath(list->GetRef(0)->FileName.c_str());
    std::vector<TRef*> refs = Members(*list, true);
    // Folder, stem and extension come from the list's first entry, pasted or not: "/d/run.sor"
    // with 1310 and 1550 gives "/d/run_1310.sor" and "/d/run_1550.sor".
    std::vector<std::string> names = WavelengthNames(refs, first.Folder + first.Stem);
    for (size_t i = 0; i < refs.size(); ++i) refs[i]->FileName = (names[i] + first.Ext).c_str();
    return true;
}

bool TModuleFiles::StripNumberSuffix(std::string& name) {
    TPathParts p = SplitPath(name);
    // The cut is at the last '_' whatever follows it: "/d/run_1310.sor" gives "/d/run.sor".
    size_t bar = p.Stem.rfind('_');
    if (bar != std::string::npos) name = p.Folder + p.Stem.substr(0, bar) + p.Ext;
    return true;
}

bool TModuleFiles::NextNumberedName(std::string& name, int mode) {
    // Modes -1 and -2 only store or fetch the remembered save name.
    if (mode == -1) {
        Dialogs().SetSaveFileName(name);
        return false;
    }
    if (mode == -2) {
        name = Dialogs().GetSaveFileName();
        return false;
    }
    if (mode < 0) return false;
    // The save dialog's file name serves as the last name saved.
    std::string last = Dialogs().GetSaveFileName();
    if (last.empty()) return false;

    TPathParts p = SplitPath(last);
    // n stays 0 when the stem has no all-digit suffix, so the first number given is 01.
    long long n = 0;
    size_t bar = p.Stem.rfind('_');
    if (bar != std::string::npos) {
        bool digits = true;
        long long value = 0;
        for (size_t i = bar + 1; i < p.Stem.size(); ++i) {
            char c = p.Stem[i];
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            // Long runs of digits saturate instead of overflowing.
            value = value < 1000000000LL ? value * 10 + (c - '0') : value;
        }
        if (digits) {
            n = value;
            // Only an all-digit suffix is removed: "a_b" keeps its stem and becomes "a_b_01".
            p.Stem.resize(bar);
        }
    }
    char number[32];
    // "%.2lld" pads to two digits: "trace_07.sor" gives "trace_08.sor", "trace_99" gives
    // "trace_100", and "trace_.sor" gives "trace_01.sor".
    std::snprintf(number, sizeof number, "_%.2lld", n + 1);
    name = p.Folder + p.Stem + number + p.Ext;
    return true;
}
