#include "host/device/OTDR.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "analysis/math/Thresholds.h"
#include "app/base/DialogTexts.h"
#include "host/abi/DevInfo.h"
#include "host/abi/Port.h"
#include "host/abi/RangeView.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/WorkerWait.h"
#include "host/device/otdr_DevConnThread.h"
#include "host/device/sd_MeasCore.h"
#include "host/modules/ModuleDll.h"
#include "host/modules/Modules.h"
#include "model/Ini.h"
#include "model/LogFile.h"
#include "model/Saturate.h"
#include "model/SorData.h"
#include "platform/ExeDir.h"

namespace {

// Text ids of the status texts.
enum : int {
    kTextError = 3001,
    kTextPortFailed = 3201,
    kTextInitCode = 3202,
    kTextNoDriver = 3204,
    kTextInitFailed = 3205,
    kTextConnected = 3601,
    kTextConnectedSmall = 3603,
    kTextConnectedMtp = 3604,
};

// printf into a string of the length the result needs.
std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(size_t(n));
    }
    va_end(again);
    return out;
}

// The text of a status id. A language text is in the table only when it takes the arguments
// the program passes (FormatTextAccepted), so it is safe to use as a format.
std::string FormatOf(int id) { return DialogText(id).c_str(); }

const char* TextOf(const TString* text) { return text ? text->c_str() : ""; }

// Whether a path fits its field of the device information record with its terminator; a path
// that does not is logged.
template <size_t N> bool PathFits(const char* what, const TString& value, const char (&)[N]) {
    if (size_t(value.Length()) < N) return true;
    LogError('D', (std::string(what) + " does not fit the device record:").c_str(), value.c_str());
    return false;
}

} // namespace

TOTDR::TOTDR(TModules* modules, const std::string& exeDir)
    : SoftwareVersion(kSoftwareVersion), Modules(modules), ExeDir(exeDir) {
    if (ExeDir.empty()) ExeDir = modules && modules->Dll ? modules->Dll->ExeDir : ExecutableDir();
    if (ExeDir.back() != '/') ExeDir += '/';
    ModelIniPath = (ExeDir + "Model.ini").c_str();
    UnitIniPath = (ExeDir + "unit.ini").c_str();
    ReadModel(ModelIniPath.c_str());
    Trace = new TSorData;
    DevInfo = new TQZVDevInfo;
    View = new TRangeView;
    Unit = new TUnitOTDR;
    Unit->Load(UnitIniPath.c_str());
}

TOTDR::~TOTDR() {
    // The procedure's thread works on this object: it goes first.
    DeleteConnectionThread();
    if (Modules && Modules->UtilContext.Device == this) Modules->UtilContext = TModuleUtilContext();
    delete Unit;
    delete DevInfo;
    delete Trace;
    delete View;
    delete Link;
}

std::string TOTDR::SettingsPath(const char* value) const {
    if (!value || !*value) return std::string();
    return ResolveInFolder(ExeDir, value);
}

bool TOTDR::ReadModel(const char* path) {
    TIni ini(path);
    if (ini.Load() != 0) return false;
    ReadModelSection(ini, ini.ReadInteger("ACTUAL", "MODEL", 500));
    return true;
}

bool TOTDR::SelectModel(const char* path, int model) {
    TIni ini(path);
    if (ini.Load() != 0) return false;
    char section[32];
    std::snprintf(section, sizeof section, "%ld", long(model));
    const TIniSection* s = ini.FindSection(section);
    const TIniKey* library = s ? s->FindKey("FDLL") : nullptr;
    if (!library || !*library->ReadString("")) return false;
    ReadModelSection(ini, model);
    return true;
}

void TOTDR::ReadModelSection(TIni& ini, int model) {
    Model = model;
    char section[32];
    std::snprintf(section, sizeof section, "%ld", long(Model));
    MeasureLibrary = SettingsPath(ini.ReadString(section, "FDLL", "")).c_str();
    DspFile = SettingsPath(ini.ReadString(section, "FDSP", "")).c_str();
    DspFileType = ini.ReadString(section, "FTYP", "");
    ParamFile = SettingsPath(ini.ReadString(section, "FILE", "")).c_str();
    LaserFile = SettingsPath(ini.ReadString(section, "FINILAS", "")).c_str();
    MeasFile = SettingsPath(ini.ReadString(section, "FMEAS", "")).c_str();
}

bool TOTDR::WriteModel(const char* path, int model) {
    TIni ini(path);
    if (ini.Load() != 0) return false;
    ini.WriteInteger("ACTUAL", "MODEL", model);
    if (ini.Save() != iniSaveOk) {
        LogError('D', "error writing file:", path);
        Error = deModelNotWritten;
        return false;
    }
    ReadModel(path);
    return true;
}

bool TOTDR::LoadMeasureModule() {
    if (!Modules || !Modules->Dll) return false;
    if (!Modules->Dll->LoadMeasure(MeasureLibrary.c_str(), this)) return false;
    Modules->UtilContext = TModuleUtilContext{Link, DevInfo, this};
    return true;
}

bool TOTDR::Initialize() {
    // Only a model that "Model.ini" knows is taken; the file stays as it is until the whole
    // connection succeeded, so an instrument that fails (or noise that passed for an answer)
    // cannot leave it naming a model the program cannot use.
    if (!SelectModel(ModelIniPath.c_str(), DevInfo->Model)) {
        Error = deUnknownModel;
        LogError('D', UnknownModelText().c_str(), "");
        return false;
    }

    // A path cut to its field would name another file, and an emptied program path would run
    // the instrument without its program: such a model section is refused.
    const bool fits = PathFits("MeasFile", MeasFile, DevInfo->MeasFile) &&
                      PathFits("DspFile", DspFile, DevInfo->DspFile) &&
                      PathFits("DspFileType", DspFileType, DevInfo->DspFileType);
    if (!fits) {
        Error = dePathTooLong;
        return false;
    }

    if (!LoadMeasureModule()) {
        Error = deLibraryMissing;
        return false;
    }
    SetRecordText(DevInfo->MeasFile, MeasFile.c_str());
    SetRecordText(DevInfo->DspFile, DspFile.c_str());
    SetRecordText(DevInfo->DspFileType, DspFileType.c_str());

    if (EntryServiceFunction) {
        // The library reads the parameter file the program names.
        TString* cell = &ParamFile;
        int value = 0;
        EntryServiceFunction(dsLoadDeviceIni, &value, &cell);
    }
    if (EntryInitDevice) Error = EntryInitDevice(Link, DevInfo);

    // "unit.ini" holds the record of the instrument connected last; the program works on its
    // own copy of it.
    delete Unit;
    Unit = nullptr;
    const TUnitOTDR* record = GetUnitFromDevice();
    bool saved = true;
    if (record) {
        const int result = record->Save(UnitIniPath.c_str());
        if (result != iniSaveOk) {
            saved = false;
            LogError('D', "error writing file:", UnitIniPath.c_str());
        }
    }
    Unit = new TUnitOTDR;
    if (record && !saved)
        Unit->Assign(*record); // the file still holds another instrument's record
    else
        Unit->Load(UnitIniPath.c_str());
    return Error == 0;
}

void TOTDR::KeepModel() {
    const int error = Error;
    // WriteModel logs a file that cannot be written.
    WriteModel(ModelIniPath.c_str(), Model);
    Error = error;
}

std::string TOTDR::UnknownModelText() const {
    const int model = DevInfo ? DevInfo->Model : Model;
    return FormatString("No measurement library for model %d in %s (section [%d], key FDLL).", model,
                        ModelIniPath.c_str(), model);
}

bool TOTDR::InitMeasure() {
    if (Error != 0) return false;
    if (!EntryInitMeasure) {
        MeasureError = deLibraryMissing;
        return false;
    }
    MeasureError = EntryInitMeasure(Trace, Averaging);
    if (MeasureError != 0) return false;
    StopRequest = stopNone;
    const TLaserRecord* laser = Unit ? Unit->Laser(Unit->CurLaser) : nullptr;
    Trace->GenParams->FT = laser && laser->N[0] == 'M' ? 651 : 652;
    Trace->SupParams->SR = SoftwareVersion;
    // A module that gives no actual wavelength: the nominal one stands for it, as an instrument's
    // own traces hold it, rather than 0 nm.
    if (Trace->FxdParams->AW == 0) Trace->FxdParams->AW = SaturateCast<int16_t>(Trace->GenParams->NW * 10);
    Trace->ResetLevels();
    Trace->SetShift(0.0);
    // The run ends with the thresholds saved for its laser, whether or not the set-up dialog
    // showed them since the start.
    if (Thresholds && Unit) Thresholds->ReadWrite(Unit->CurrentLaserName().c_str(), "r");
    return true;
}

int TOTDR::Connect(const char* name, int speed, int timeout) {
    if (!EntryConnect) return 4;
    FreeLink();
    return EntryConnect(&Link, name, speed, timeout);
}

int TOTDR::GetDevInfo() { return EntryGetDevInfo ? EntryGetDevInfo(Link, DevInfo) : 24; }

int TOTDR::MeasStep(int* state) { return EntryMeasStep ? EntryMeasStep(Trace, View, state) : 24; }

int TOTDR::ServiceFunction(unsigned code, void* value, void* data) {
    return EntryServiceFunction ? EntryServiceFunction(code, static_cast<int*>(value), data) : 0;
}

TUnitOTDR* TOTDR::GetUnitFromDevice() {
    if (!EntryServiceFunction) return nullptr;
    TUnitOTDR* record = nullptr;
    int value = 0;
    EntryServiceFunction(dsUnit, &value, &record);
    return record;
}

void TOTDR::FreeLink() {
    if (!Link) return;
    if (Modules && Modules->UtilContext.Link == Link) Modules->UtilContext.Link = nullptr;
    delete Link;
    Link = nullptr;
}

void TOTDR::StartConnection() {
    DeleteConnectionThread();
    ConnectionState.store(csConnecting, std::memory_order_release);
    ConnectionThread = new TDeviceConnectionThread(this);
    ConnectionThread->Start();
}

void TOTDR::StopConnection() { DeleteConnectionThread(); }

void TOTDR::DeleteConnectionThread() {
    TDeviceConnectionThread* thread = ConnectionThread;
    if (!thread) return;
    thread->Terminate();
    if (Waiter) Waiter->Until([thread] { return thread->Finished(); });
    thread->WaitFor();
    delete thread;
    ConnectionThread = nullptr;
}

void TOTDR::SetStatus(int code) { StatusText = StatusFor(code).c_str(); }

std::string TOTDR::StatusFor(int code) const {
    switch (code) {
    case cfConnected: {
        const char* id = Unit ? Unit->ID.c_str() : "";
        const char* omsn = Unit ? Unit->OMSN.c_str() : "";
        if (Model <= 200)
            return FormatString(FormatOf(kTextConnectedSmall).c_str(), TextOf(DeviceName), TextOf(DeviceSerial), id);
        if (DeviceName && DeviceName->Find("MTP") >= 0) {
            const std::string format = FormatOf(kTextConnectedMtp);
            if (!format.empty()) {
                // The module serial's two parts around its first '/'.
                const char* slash = std::strchr(omsn, '/');
                const std::string before = slash ? std::string(omsn, slash) : std::string(omsn);
                const std::string after = slash ? std::string(slash + 1) : std::string();
                return FormatString(format.c_str(), before.c_str(), id, after.c_str());
            }
        }
        // Both forms of the text take the four strings (the built-in one uses three).
        return FormatString(FormatOf(kTextConnected).c_str(), TextOf(DeviceName), TextOf(DeviceSerial), id, omsn);
    }
    case cfNoIdentity:
        return std::string(DialogText(kTextInitFailed).c_str()) + (LinkFailure.empty() ? "" : "\n" + LinkFailure);
    case cfNoDriver: return DialogText(kTextNoDriver).c_str();
    case cfNoPort: {
        // "Can't initialize this communication port.", and the words of a busy port ("May be in
        // use by other application.") only where a port can be busy.
        std::string text = DialogText(kTextPortFailed).c_str();
        if (!PortMayBeBusy) text = text.substr(0, text.find('\n'));
        return text + (LinkFailure.empty() ? "" : "\n" + LinkFailure);
    }
    case cfInitFailed:
        if (Error == deLibraryMissing) return DialogText(kTextInitFailed).c_str();
        if (Error == deUnknownModel)
            return std::string(DialogText(kTextInitFailed).c_str()) + "\n" + UnknownModelText();
        if (const std::string cause = MeasCodeCause(Error); !cause.empty())
            return FormatString(FormatOf(kTextInitCode).c_str(), Error) + "\n" + cause;
        return FormatString(FormatOf(kTextInitCode).c_str(), Error);
    default: return DialogText(kTextError).c_str();
    }
}
