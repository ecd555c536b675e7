// Start-up and close of the main window without its widgets: the process-wide objects with the
// order in which they are made and deleted, the main settings file Vantrel.ini, the one-time
// work of the first activation, and the reports of settings that could not be saved.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/MainState.h"
#include "app/base/SettingsReport.h"

// The process-wide objects of the main window, in the order its constructor makes them.
enum TMainObject : int {
    moStringTable = 0, // the language table (TStringResource)
    moOverview,        // the whole-trace thumbnail (TRefOverview)
    moBufferRef,       // the trace buffer (TRef, Empty)
    moTemplateRef,     // the template slot (TRef, Empty)
    moLog,             // the log "Vantrel.log" (TLogFile)
    moLenUnit,         // the distance unit (TLenUnit)
    moThresholds,      // the analysis thresholds of "ThresH.ini" (TTH)
    moDevice,          // the device object (TOTDR)
    moModules,         // the module host (TModules)
    moParameters,      // the measurement parameter tables (TArrayParameters)
    moEventsTable,     // the event table window (TfrmEventsTable)
    moBatchList,       // the batch list (TBatchDataList)
    kMainObjectCount
};

const char* MainObjectName(TMainObject object);

// The order in which the main window deletes them when it closes: batch list, parameter
// tables, event table window, device object, thresholds, distance unit, log, module host (which
// frees the libraries), buffer and template traces, thumbnail, language table. The device object
// goes before the module host, so no link object outlives the driver that made it.
extern const TMainObject kMainObjectDeleteOrder[kMainObjectCount];

// Makes and deletes the process-wide objects through the steps the main window binds, and keeps
// the history of both, so that the order can be checked.
class TMainLifetime {
public:
    using TStep = std::function<void()>;

    // The steps that make and delete one object; either may be empty (an object that this build
    // does not have yet still takes its place in the order).
    void Bind(TMainObject object, TStep create, TStep destroy);
    // Makes the object unless it is made already.
    void Create(TMainObject object);
    // Deletes every object that is made, in kMainObjectDeleteOrder; each once. Later calls do
    // nothing more.
    void DeleteAll();
    bool IsCreated(TMainObject object) const { return created[object]; }

    struct TEvent {
        TMainObject Object;
        bool Created; // false: deleted
    };
    std::vector<TEvent> History;

private:
    TStep create[kMainObjectCount];
    TStep destroy[kMainObjectCount];
    bool created[kMainObjectCount] = {};
};

// The keys of Vantrel.ini that the main window reads at start-up.
struct TMainSettings {
    int LogLevel = 0;       // common loglevel
    int Excel = 0;          // common excel
    std::string AutoModule; // modules auto: file name of the analysis library
    std::string InfoModule; // modules info: file name of the trace information library
    // Why the file names no analysis library, in a sentence for the user (empty when it names
    // one): missing, unreadable, too large, empty, not a text file, or no key auto.
    std::string NoAutoModule;
};

// Reads them from the file (a file that cannot be read leaves every default). Writes nothing;
// a file that names no analysis library is logged with the reason.
TMainSettings ReadMainSettings(const std::string& iniPath);

// What the main window does for the steps of its first activation. A call left empty is
// skipped.
struct TFirstActivationCalls {
    std::function<void(const std::string& caption)> SetCaption;
    std::function<void(const std::string& file)> OpenFile;
    // Main window and event table placement from the preferences WPS and EPS (KeepPosSize).
    std::function<void()> RestorePlacement;
    std::function<void()> RegisterFileTypes;
    std::function<void(const std::string& setupFile)> SetSaveAsExSetup;
    std::function<void()> AcceptDroppedFiles;
    std::function<void()> Minimize;
    // Connects to the instrument; 1 connected, 0 not.
    std::function<int()> ConnectDevice;
    // Runs the averaged measurement command (tag 200).
    std::function<void()> StartAveragedMeasurement;
    std::function<void(int reason)> StateChanged;
};

// The first activation, run once while state.FirstActivation is 1 (it is cleared before the
// first step, so that a message box shown by a step cannot start it again):
//  1. the tokens after the first (the program path) through state.CommandLine: "-n" and "-p"
//     values are written into section hardware of the settings file at iniPath (refused values
//     are logged and written nowhere; a failed save is reported), "-n" sets the preference
//     CheckDevice, "-h" sets the caption, "/AUTO" sets AutoStart, others are opened;
//  2. KeepPosSize: the placements; KeepWorkDir: the working folder := WorkDir; RegExtOnStart:
//     the file types; the structured save-as gets SaveAsExSetupFile; EnableFilesDrop: dropped
//     files are accepted; AutoStart: the window is minimised;
//  3. ConnectTried := 0, and with CheckDevice or AutoStart a connection is made and
//     ConnectTried := 1; with AutoStart the averaged measurement starts;
//  4. StateChanged(0).
// Does nothing when FirstActivation is not 1.
void RunFirstActivation(TMainState& state, const std::vector<std::string>& tokens, const std::string& iniPath,
                        const TFirstActivationCalls& calls);

// The message shown when the analysis library named in Vantrel.ini did not load: the library's
// full name, the loader's reason, and what the program then leaves undone at its first
// activation, naming the trace files of the command line (tokens as CommandLineTokens gives
// them, the program path first) that stay closed.
std::string AnalysisLibraryFailureText(const std::string& library, const std::string& reason,
                                       const std::vector<std::string>& tokens);
