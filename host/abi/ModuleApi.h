// The entry points of the loadable libraries as the program binds and calls them, their
// command codes, and the export macro every library builds its entry points with.
//
// A library exports each entry point under its exact name with the signature of the type
// given here, and checks that at compile time:
//
//     VANTREL_EXPORT int _Connect(TPort** link, const char* name, int speed, int timeout) { ... }
//     VANTREL_CHECK_EXPORT(_Connect, TConnectProc);
//
// The program binds by name (TModuleDll) and calls only through these types, so a caller and
// a library always agree on every argument. No exception may leave an entry point.
#pragma once

#include <type_traits>

class TLogFile;
class TPort;
struct TQZVDevInfo;
struct TRangeView;
struct TAutoData;
struct TModuleUtilContext;
class TSorData;
class TRef;
class TOTDR;
class TRelmoPlus;

// Libraries are built with hidden visibility; only what carries this macro is exported.
#define VANTREL_EXPORT extern "C" __attribute__((visibility("default")))

// Fails the build when an exported function does not have the signature the program calls.
#define VANTREL_CHECK_EXPORT(name, Proc) \
    static_assert(std::is_same_v<decltype(&name), Proc>, #name " must have the signature of " #Proc)

// ---- Every library -------------------------------------------------------------------------

// Called once right after loading with the program's log; returns the log it keeps (the link
// drivers keep none and return their argument unused).
using TDllInitProc = TLogFile* (*)(TLogFile* log);
// Optional: called when the last handle of the process on the library is freed, in place of
// the platform's process-detach notification (TDynamicLibrary::Free, kLibraryDetachExport). The
// program may have deleted the log it handed over by then.
using TDllDetachProc = void (*)();
// automat and Korvane: the library's FileVersion text; with a null dst the size a full copy
// with its terminator needs, else the number of characters copied (at most len).
using TGetModuleVersionProc = int (*)(char* dst, int len);

// ---- automat -------------------------------------------------------------------------------

using TAutoServiceProc = int (*)(int command, int* value, TAutoData* data);

enum TAutoCommand : int {
    acAnalyseIni = 1,     // thresholds from "ThresH.ini", full rebuild
    acAnalyse = 2,        // thresholds from the trace, full rebuild
    acReadThresholds = 3, // fill TAutoData::Thresholds from "ThresH.ini"
    acAnalyseAppend = 4,  // new events appended
    acAnalyseIfNoEnd = 5, // complete a trace that has no end event
    acEventMarkers = 6,   // event markers of event *value (-1: every event)
    acMonitorCompare = 8, // compare Trace with BaseTrace
};

// ---- MelidraD ------------------------------------------------------------------------------

// value: the address of the caller's application pointer (not read); ref: a copy of the trace.
// 1 when the dialog ended with OK.
using TInfoServiceProc = int (*)(int command, void* value, TRef* ref);
// Called by the separate viewer program: the dialog's Changed flag.
using TShowMelidraProc = int (*)(const char* path, const char* displayName, int readOnly, int toolWindow);

enum TInfoCommand : int {
    icEdit = 1, // editable dialog
    icView = 2, // read-only dialog
};

// ---- Link drivers --------------------------------------------------------------------------

// Creates the link, stores it through link (also when opening fails), sets it up and opens it;
// 0 when the link is open, else the driver's error code.
using TConnectProc = int (*)(TPort** link, const char* name, int speed, int timeout);
// The identification exchange: 0 done, 1 null argument, 3 not ready, 4 no version, 7 no record.
using TGetDevInfoProc = int (*)(TPort* link, TQZVDevInfo* info);
// Always 0; the program never calls it.
using TLinkServiceProc = int (*)(int command, void* value, void* data);

// ---- Korvane -------------------------------------------------------------------------------

using TInitDeviceProc = int (*)(TPort* link, TQZVDevInfo* info);
// mode: 1 averaged, 0 fast.
using TInitMeasureProc = int (*)(TSorData* sor, int mode);
// state: a TMeasState, read and written by both sides.
using TMeasStepProc = int (*)(TSorData* sor, TRangeView* view, int* state);
// Bound by the program but never called; the third argument is not used.
using TMeasFullProc = int (*)(TSorData* sor, int mode, int reserved);
using TDeviceServiceProc = int (*)(unsigned code, int* value, void* data);

// The multi-device set: a null handle is the default device; an unknown handle gives -1.
using TMDAddDeviceProc = TRelmoPlus* (*)();
using TMDDeleteDeviceProc = void (*)(TRelmoPlus* device);
using TMDInitDeviceProc = int (*)(TRelmoPlus* device, TPort* link, TQZVDevInfo* info);
using TMDInitMeasureProc = int (*)(TRelmoPlus* device, TSorData* sor, int mode);
using TMDMeasStepProc = int (*)(TRelmoPlus* device, TSorData* sor, TRangeView* view, int* state);
using TMDMeasFullProc = int (*)(TRelmoPlus* device, TSorData* sor, int mode, int reserved);
using TMDServiceFunctionProc = int (*)(TRelmoPlus* device, unsigned code, int* value, void* data);

// Service codes of Korvane's _ServiceFunction.
enum TDeviceService : unsigned {
    dsName = 1,         // data receives the TString* of the device name
    dsSerial = 2,       // data receives the TString* of the serial ("%03d")
    dsUnit = 3,         // data receives the TUnitOTDR* of the device's optical module
    dsIdentityCode = 4, // value receives the identity code
    dsProgress = 5,     // value receives accumulations done x 100 / planned
    dsGetOffset = 6,
    dsSetOffset = 7,
    dsMeasTime = 8, // value receives the duration in ms of the TParametersMF* in data
    dsDacMode0 = 10,
    dsBadBlocks = 11, // result: failed block checksums since the set-up, -1 checksums off
    dsTemperature = 12,
    dsPower = 14,
    dsAveragesForTime = 15, // value: seconds in, accumulations out; data the TParametersMF*
    dsLength = 16,
    dsLoadDeviceIni = 17, // data: a cell holding the TString* of the parameter file path
    dsSetFlag = 18,
    dsDacMode2 = 19,
    dsVoltage = 20,
};

// ---- Utility and file-format modules (libraries outside the system) -------------------------

// The three pointers a utility module works with while its command runs.
struct TModuleUtilContext {
    TPort* Link = nullptr;
    TQZVDevInfo* DevInfo = nullptr;
    TOTDR* Device = nullptr;
};

// Utility modules: command 1, value the address of an int holding 1, data the context.
using TUtilServiceProc = int (*)(int command, int* value, TModuleUtilContext* context);
// File-format modules: the read or write command of the settings, index the address of an int
// holding the module's table index, ref the trace holder to fill or to write; nonzero success.
using TFormatServiceProc = int (*)(int command, int* index, TRef* ref);

// ---- Export names --------------------------------------------------------------------------

inline constexpr char kExportDllInit[] = "_DllInit";
inline constexpr char kExportServiceFunction[] = "_ServiceFunction";
inline constexpr char kExportGetModuleVersion[] = "_GetModuleVersion";
inline constexpr char kExportConnect[] = "_Connect";
inline constexpr char kExportGetDevInfo[] = "_GetDevInfo";
inline constexpr char kExportInitDevice[] = "_InitDevice";
inline constexpr char kExportInitMeasure[] = "_InitMeasure";
inline constexpr char kExportMeasFull[] = "_MeasFull";
inline constexpr char kExportMeasStep[] = "_MeasStep";
inline constexpr char kExportShowMelidra[] = "_ShowMelidra";
inline constexpr char kExportFrmMelidra[] = "_frmMelidra";
inline constexpr char kExportMDAddDevice[] = "_MD_AddDevice";
inline constexpr char kExportMDDeleteDevice[] = "_MD_DeleteDevice";
inline constexpr char kExportMDInitDevice[] = "_MD_InitDevice";
inline constexpr char kExportMDInitMeasure[] = "_MD_InitMeasure";
inline constexpr char kExportMDMeasStep[] = "_MD_MeasStep";
inline constexpr char kExportMDMeasFull[] = "_MD_MeasFull";
inline constexpr char kExportMDServiceFunction[] = "_MD_ServiceFunction";
