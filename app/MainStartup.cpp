/*
 * Holds the main window's start-up and shutdown logic apart from its widgets. It clears the run
 * state and creates and deletes the process-wide objects in a fixed order. It reads the settings
 * file and explains why the file names no analysis library, and composes the message for an
 * analysis library that failed to load. RunFirstActivation does the one-time work of the first
 * activation, reaching the window only through the callbacks in TFirstActivationCalls, each
 * skipped when empty, and records what it did in TMainState.
 */
#include "app/MainStartup.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "app/base/TraceFileNames.h"
#include "model/Ini.h"
#include "model/LogFile.h"
#include "platform/GccFalseWarnings.h"

// Resets the command-line parser and the counters and flags of a measurement run and a connection;
// FirstActivation, ConnectTried and the preferences are left as they are.
void TMainState::ClearRunState() {
    CommandLine.Clear();
    SeriesCount = 0;
    MeasNumber = 0;
    StopRequested = 0;
    AutoStart = 0;
    Connected = 0;
    Measuring = 0;
    NoToAll = 0;
    CorrectZero = 0;
    SavedAsOnce = 0;
}

// ---- process-wide objects ----------------------------------------------------------------------

const char* MainObjectName(TMainObject object) {
    // Indexed by TMainObject, so the order here must follow the enumeration.
    static const char* const names[kMainObjectCount] = {
        "string table", "overview", "buffer trace", "template trace",   "log",         "distance unit",
        "thresholds",   "device",   "module host",  "parameter tables", "event table", "batch list"};
    return object >= 0 && object < kMainObjectCount ? names[object] : "";
}

// Deletion runs in this order whatever the creation order was; the string table goes last, after
// every other object.
const TMainObject kMainObjectDeleteOrder[kMainObjectCount] = {
    moBatchList, moParameters, moEventsTable, moDevice,      moThresholds, moLenUnit,
    moLog,       moModules,    moBufferRef,   moTemplateRef, moOverview,   moStringTable};

void TMainLifetime::Bind(TMainObject object, TStep make, TStep remove) {
    create[object] = std::move(make);
    destroy[object] = std::move(remove);
}

// A second Create of the same object does nothing and adds no history entry. An object with no
// bound make step still counts as created, so its remove step runs in DeleteAll.
void TMainLifetime::Create(TMainObject object) {
    if (created[object]) return;
    if (create[object]) create[object]();
    created[object] = true;
    History.push_back({object, true});
}

void TMainLifetime::DeleteAll() {
    for (TMainObject object : kMainObjectDeleteOrder) {
        if (!created[object]) continue;
        // The flag is cleared before the remove step runs, so a repeated DeleteAll, or one reached
        // from inside a remove step, skips objects already being removed.
        created[object] = false;
        if (destroy[object]) destroy[object]();
        History.push_back({object, false});
    }
}

// ---- Vantrel.ini ---------------------------------------------------------------------------------

namespace {

// A byte no settings file holds: a control character other than a tab (line ends and zero bytes
// never reach a line).
bool HoldsBinary(const char* text) {
    // A null text counts as holding nothing, and 0x7F counts as binary alongside the control
    // characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
        if ((*p < 0x20 && *p != '\t') || *p == 0x7F) return true;
    return false;
}

// What a loaded file holds: whether it has any line, and whether one looks binary.
void Contents(const TIni& ini, bool& lines, bool& binary) {
    lines = binary = false;
    for (int i = 0; i < ini.Sections.GetCount(); ++i) {
        const TIniSection* section = ini.Sections.GetItem(i);
        // An unnamed section counts as a line only through its keys.
        if (section->Name[0]) lines = true;
        binary = binary || HoldsBinary(section->Name);
        for (int k = 0; k < section->Keys.GetCount(); ++k) {
            const TIniKey* key = section->Keys.GetItem(k);
            lines = true;
            binary = binary || HoldsBinary(key->Name) || HoldsBinary(key->Value);
        }
    }
}

// Why the settings file gives no analysis library's name, as the sentence the user reads.
std::string NoAutoModuleReason(const TIni& ini, int loadResult) {
    const char* const names = "names no analysis library (key auto of section [modules])";
    std::string why;
    if (loadResult != 0) {
        const int err = ini.LoadError();
        if (err == ENOENT)
            why = "is missing";
        else if (err == EFBIG)
            why = "is larger than " + std::to_string(TIni::kMaxFileSize >> 20) +
                  " MiB, far more than a settings file holds, and was not read";
        else
            why = std::string("could not be read (") + std::strerror(err) + ")";
    } else {
        bool lines = false, binary = false;
        Contents(ini, lines, binary);
        if (!lines)
            why = "is empty";
        else if (binary)
            why = "is not a text file";
        else
            return std::string("This settings file ") + names + ".";
    }
    return "This settings file " + why + ", so it " + names + ".";
}

} // namespace

TMainSettings ReadMainSettings(const std::string& iniPath) {
    TMainSettings settings;
    TIni ini(iniPath.c_str());
    const int loaded = ini.Load(); // a file that cannot be read leaves every key at its default
    // Looked at before the reads below add the keys they miss.
    const std::string noAutoModule = NoAutoModuleReason(ini, loaded);
    settings.LogLevel = ini.ReadInteger("common", "loglevel", 0);
    settings.AutoModule = ini.ReadString("modules", "auto", "");
    settings.InfoModule = ini.ReadString("modules", "info", "");
    settings.Excel = ini.ReadInteger("common", "excel", 0);
    // The reason is stored and logged only when the library name is empty; otherwise NoAutoModule
    // is left untouched.
    if (settings.AutoModule.empty()) {
        settings.NoAutoModule = noAutoModule;
        LogError('M', "settings file names no analysis library:", (iniPath + ": " + noAutoModule).c_str());
    }
    return settings; // the object goes without being saved
}

// ---- a missing analysis library --------------------------------------------------------------------

VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
std::string AnalysisLibraryFailureText(const std::string& library, const std::string& reason,
                                       const std::vector<std::string>& tokens) {
    std::string text = "The analysis library could not be loaded:\n" + library + "\n" + reason + "\n\n";
    text += "Without it the program skips its start-up work: no window placement is restored, dropped files are "
            "not taken and no instrument is connected";
    TCommandLineOptions options;
    std::string files;
    // Token 0 is skipped, as in RunFirstActivation. A fresh options object parses the rest so the
    // state's own parser is not advanced, and only files to open are listed.
    for (size_t i = 1; i < tokens.size(); ++i) {
        const TCommandLineStep step = options.Take(tokens[i].c_str());
        if (step.Effect == ceOpenFile) files += "\n" + StripOpenFileQuotes(step.Text);
    }
    if (!files.empty())
        text += ", and these trace files of the command line stay closed:" + files;
    else
        text += ".";
    return text + "\n\nTraces can still be opened with File > Open.";
}
VANTREL_GCC12_FALSE_WARNING_END

// ---- first activation --------------------------------------------------------------------------

namespace {

// A "-n" or "-p" value into the settings file; false when it was refused (and so not written).
bool WriteCommandLineSetting(const std::string& iniPath, const char* key, const std::string& value) {
    int result = WriteHardwareSetting(iniPath, key, value.c_str());
    if (result == kSettingRefused) {
        LogError('M', "command line value refused:", value.c_str());
        return false;
    }
    ReportSettingsSave(result, iniPath);
    return true;
}

} // namespace

void RunFirstActivation(TMainState& state, const std::vector<std::string>& tokens, const std::string& iniPath,
                        const TFirstActivationCalls& calls) {
    // Runs only while FirstActivation is 1 and clears it before any callback, so a callback that
    // causes another activation does not repeat this work.
    if (state.FirstActivation != 1) return;
    state.FirstActivation = 0;
    TRefPreferences& prefs = state.Preferences;

    for (size_t i = 1; i < tokens.size(); ++i) {
        TCommandLineStep step = state.CommandLine.Take(tokens[i].c_str());
        switch (step.Effect) {
        case cePortName:
            // A port name written to the settings file also turns on CheckDevice, which triggers
            // the connection below; a refused value changes nothing.
            if (WriteCommandLineSetting(iniPath, "port_name", step.Text)) prefs.CheckDevice = 1;
            break;
        case cePortSpeed: WriteCommandLineSetting(iniPath, "port_speed", step.Text); break;
        case ceCaption:
            if (calls.SetCaption) calls.SetCaption(step.Text);
            break;
        case ceAutoStart: state.AutoStart = 1; break;
        case ceOpenFile:
            if (calls.OpenFile) calls.OpenFile(step.Text);
            break;
        case ceNone: break;
        }
    }

    if (prefs.KeepPosSize && calls.RestorePlacement) calls.RestorePlacement();
    // An empty WorkDir is not tried, and a failing chdir only logs a warning and keeps the current
    // folder.
    if (prefs.KeepWorkDir && prefs.WorkDir.Length() > 0 && chdir(prefs.WorkDir.c_str()) != 0)
        LogWarning('M', "working folder not found:", prefs.WorkDir.c_str());
    if (prefs.RegExtOnStart && calls.RegisterFileTypes) calls.RegisterFileTypes();
    if (calls.SetSaveAsExSetup) calls.SetSaveAsExSetup(prefs.SaveAsExSetupFile.c_str());
    if (prefs.EnableFilesDrop && calls.AcceptDroppedFiles) calls.AcceptDroppedFiles();
    if (state.AutoStart && calls.Minimize) calls.Minimize();

    // ConnectTried records whether a connection was attempted, and is set only after ConnectDevice
    // returns. AutoStart forces the attempt even without CheckDevice.
    state.ConnectTried = 0;
    if (prefs.CheckDevice || state.AutoStart) {
        if (calls.ConnectDevice) calls.ConnectDevice();
        state.ConnectTried = 1;
    }
    // The averaged start comes after the connect call and is made whether or not the connection
    // succeeded.
    if (state.AutoStart && calls.StartAveragedMeasurement) calls.StartAveragedMeasurement();

    if (calls.StateChanged) calls.StateChanged(0);
}
