// The device object: everything the program knows about the connected instrument. It holds the
// entry points of the loaded link driver and measurement library, the model's settings from
// "Model.ini", the link object, the device information record, the optical-module record, the
// trace being measured with its view record, the stop request of a running measurement, and the
// state and status text of the last connection. The main window makes a new one for every
// connection and deletes it when it closes.
//
// Threads: the connection procedure (TDeviceConnectionThread) runs on its own thread and works on
// the object while the GUI shows the connection dialog; the GUI then reads only ConnectionState
// and, once that is not 0, StatusText (published in that order). Everything else is touched by
// the GUI only when no connection procedure runs. StopRequest is written by the GUI and read by
// the measurement thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "host/abi/ModuleApi.h"
#include "host/abi/RangeView.h"
#include "model/SorString.h"

class TDeviceConnectionThread;
class TIni;
class TModules;
class TPort;
class TSorData;
class TTH;
class TUnitOTDR;
class TWorkerWait;
struct TQZVDevInfo;
struct TRangeView;

// Codes of Error that the program sets itself; every other nonzero value is a code that the
// measurement library's _InitDevice returned.
enum TDeviceHostError : int {
    deModelNotWritten = 9, // "Model.ini" could not be written (the connection goes on)
    deLibraryMissing = 24, // the measurement library or a call it needs is missing
    // A path of the model's section of "Model.ini" does not fit its field of the device
    // information record (MeasFile and DspFile hold 259 characters, DspFileType 3): the device
    // is not initialised rather than run without its program file.
    dePathTooLong = 25,
    // The instrument reports a model whose section of "Model.ini" names no measurement library
    // (FDLL), or "Model.ini" cannot be read: a model the program does not know.
    deUnknownModel = 26,
};

// The finish codes of the connection procedure, which SetStatus turns into the status text.
enum TConnectFinish : int {
    cfConnected = 0,      // connected
    cfNoIdentity = 1,     // identification over the link failed in all attempts
    cfNoDriver = 2,       // the link driver library did not load
    cfNoPort = 3,         // the link was not opened in any attempt
    cfInitFailed = 6,     // device initialisation failed in all attempts
    cfNoNameOrSerial = 7, // the measurement library gave no device name or serial
};

// The two fields that two threads share are atomic ints of an int's size.
static_assert(sizeof(std::atomic<int32_t>) == sizeof(int) && std::atomic<int32_t>::is_always_lock_free);

// Values of ConnectionState.
enum TConnectionState : int32_t { csConnecting = 0, csConnected = 1, csFailed = 2 };

class TOTDR {
public:
    // The text written into every new measurement as its software revision (with its blank).
    static constexpr const char* kSoftwareVersion = "v1.01T ";
    // The time-out in ms the connection procedure passes to the link driver's _Connect.
    static constexpr int kConnectTimeoutMs = 800;

    // modules: the program's module host, which loads the libraries (not owned; null: nothing
    // can be loaded). exeDir: the folder of the settings files, with its trailing '/' (empty:
    // the module host's folder, else the executable's). Reads "Model.ini" and "unit.ini" there;
    // a new trace, device information and view record; no entry point, no link.
    explicit TOTDR(TModules* modules = nullptr, const std::string& exeDir = std::string());
    // Stops a connection procedure that still runs and waits for it, then deletes the module
    // record, the device information, the trace, the view record, the link (through its
    // virtual destructor) and the strings. Thresholds, DeviceName and DeviceSerial are borrowed.
    ~TOTDR();
    TOTDR(const TOTDR&) = delete;
    TOTDR& operator=(const TOTDR&) = delete;

    // "Model.ini" at path: false, and nothing changed, when it cannot be loaded; else Model :=
    // [ACTUAL] MODEL (500) and the paths of the model's section ("%ld" of Model). A relative
    // path value is taken in the settings folder, an absolute one as it is, an empty one stays
    // empty; FTYP is taken unchanged.
    bool ReadModel(const char* path);
    // [ACTUAL] MODEL := model in "Model.ini" at path: false when it cannot be loaded; false with
    // Error := 9 when it cannot be saved; else ReadModel again and true.
    bool WriteModel(const char* path, int model);
    // Model := model and the paths of its section of "Model.ini" at path, which is only read:
    // false, and nothing changed, when the file cannot be read or the section names no
    // measurement library (FDLL).
    bool SelectModel(const char* path, int model);
    // Run by the connection procedure after the instrument identified itself: takes the paths of
    // the section of its model (Error 26, logged, when "Model.ini" names no measurement library
    // for it), loads the measurement library, completes the device information record, hands
    // the library the parameter file (code 17), initialises the device (_InitDevice) and
    // refreshes "unit.ini" with the library's module record. True when Error is 0. "Model.ini"
    // itself is written only once the whole connection succeeded (KeepModel).
    bool Initialize();
    // After a successful connection: [ACTUAL] MODEL := Model in "Model.ini", so that the next
    // start follows the instrument. A file that cannot be written is logged; the connected
    // device stays usable (Error is left as it was).
    void KeepModel();
    // Loads the measurement library MeasureLibrary through the module host; on success the
    // utility modules' context becomes {Link, DevInfo, this}.
    bool LoadMeasureModule();
    // Prepares a measurement into Trace: refused (false) while Error is set; otherwise
    // _InitMeasure(Trace, Averaging), whose result is kept in MeasureError (24 when it is not
    // bound); on success the stop request is cleared, the fibre type (651 for a current laser
    // whose short name begins with 'M', else 652), the software revision and the levels of the
    // trace are set, the thresholds (when lent) read the section of the current laser, and the
    // result is true.
    bool InitMeasure();

    // The wrappers of the bound entry points, each with its fixed result when not bound.
    // Connect frees a link that is still there before the driver makes the new one.
    int Connect(const char* name, int speed, int timeout);       // 4
    int GetDevInfo();                                            // 24
    int MeasStep(int* state);                                    // 24
    int ServiceFunction(unsigned code, void* value, void* data); // 0
    // The library's own module record (service code 3), or null. It belongs to the library.
    TUnitOTDR* GetUnitFromDevice();
    // Deletes the link through its virtual destructor; nothing when there is none.
    void FreeLink();
    // A fast, repeated measurement (Averaging 0).
    bool IsFastMode() const { return Averaging == 0; }

    // Starts the connection procedure on its own thread (a procedure object that is still
    // there is stopped first). ConnectionState is 0 from here until the procedure finishes.
    void StartConnection();
    // Asks the procedure to end, waits until its thread has ended (through Waiter when one is
    // set, so the GUI keeps running) and deletes it. Nothing when there is none.
    void StopConnection();
    // Composes StatusText for a finish code of the connection procedure.
    void SetStatus(int code);
    // The status text a finish code gives with the device's present values.
    std::string StatusFor(int code) const;
    // What Error 26 says: the model the instrument reported and the file that names no
    // measurement library for it.
    std::string UnknownModelText() const;

    // ---- entry points (bound by the module host's LoadLink and LoadMeasure) ----
    TConnectProc EntryConnect = nullptr;
    TGetDevInfoProc EntryGetDevInfo = nullptr;
    TInitDeviceProc EntryInitDevice = nullptr;
    TInitMeasureProc EntryInitMeasure = nullptr;
    TMeasFullProc EntryMeasFull = nullptr;
    TMeasStepProc EntryMeasStep = nullptr;
    TDeviceServiceProc EntryServiceFunction = nullptr;

    TString SoftwareVersion;
    TString ModelIniPath;   // settings folder + "Model.ini"
    TString UnitIniPath;    // settings folder + "unit.ini"
    TString ParamFile;      // FILE
    TString LaserFile;      // FINILAS
    TString MeasFile;       // FMEAS
    TString DspFile;        // FDSP
    TString DspFileType;    // FTYP, as it stands
    TString MeasureLibrary; // FDLL
    int Model = 500;
    // stopNone, stopFinish or stopCancel; written by the GUI, taken by the measurement thread.
    std::atomic<TStopRequest> StopRequest{stopNone};
    // Result of the last device initialisation: 0, a TDeviceHostError, or _InitDevice's code.
    int Error = 0;
    TString StatusText;
    // Why the last link did not open (LinkFailureCause) or identified no instrument
    // (IdentityFailureCause), shown under the status text of that failure; empty after a link
    // that opened.
    std::string LinkFailure;
    // Whether the port of the last link that did not open may be in use by another program
    // (PortMayBeBusy): the status text of that failure says so only then.
    bool PortMayBeBusy = true;
    TString* DeviceName = nullptr;   // owned by the measurement library
    TString* DeviceSerial = nullptr; // owned by the measurement library
    int Averaging = 0;               // 1 averaged, 0 fast
    TPort* Link = nullptr;           // owned
    TSorData* Trace = nullptr;       // owned
    TRangeView* View = nullptr;      // owned
    TQZVDevInfo* DevInfo = nullptr;  // owned
    TTH* Thresholds = nullptr;       // the main window's; not owned
    TModules* Modules = nullptr;     // the program's module host; not owned
    TUnitOTDR* Unit = nullptr;       // owned
    // 0 while the connection procedure runs, 1 connected, 2 failed (TConnectionState).
    std::atomic<int32_t> ConnectionState{csConnecting};
    TDeviceConnectionThread* ConnectionThread = nullptr; // owned

    // The result of the last _InitMeasure (0 after a success); 11: the parameter file does not
    // fit the device or its module, for which the measure action opens the set-up. Kept apart
    // from Error, which only a connection sets, so a refused start does not refuse the next.
    int MeasureError = 0;
    // How StopConnection waits for the procedure's thread (not owned; null: a plain wait).
    TWorkerWait* Waiter = nullptr;
    // The settings folder, with its trailing '/'.
    std::string ExeDir;

private:
    // The path of a value of the model's section: relative in ExeDir, absolute as it is, empty
    // stays empty.
    std::string SettingsPath(const char* value) const;
    // Model := model and the paths of its section of the loaded ini.
    void ReadModelSection(TIni& ini, int model);
    // Stops and deletes the procedure object.
    void DeleteConnectionThread();
};
