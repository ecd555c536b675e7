/*
 * Start runs Execute on an owned std::thread and marks Finished once it returns. Execute reads
 * Vantrel.ini once, then loops through attempts, each of which loads the driver, connects,
 * identifies the instrument, initialises the device object and queries its name and serial. Every
 * outcome is published only through Finish or Fail, and both do nothing once Terminate was asked.
 * A cancelled run therefore leaves ConnectionState at 0, as Execute set it.
 */
#include "host/device/otdr_DevConnThread.h"

#include <string>

#include "host/abi/ModuleApi.h"
#include "host/abi/Port.h"
#include "host/device/LinkCause.h"
#include "host/device/OTDR.h"
#include "host/modules/ModuleDll.h"
#include "host/modules/Modules.h"
#include "model/Ini.h"

TDeviceConnectionThread::TDeviceConnectionThread(TOTDR* device) : Device(device) {}

TDeviceConnectionThread::~TDeviceConnectionThread() {
    Terminate();
    WaitFor();
}

void TDeviceConnectionThread::Start() {
    // Joinable means started and not yet joined, so a second Start does nothing. The finished flag
    // is cleared before the thread exists, so Finished cannot report true for the new run.
    if (thread.joinable()) return;
    finished.store(false, std::memory_order_release);
    thread = std::thread([this] {
        Execute();
        finished.store(true, std::memory_order_release);
    });
}

void TDeviceConnectionThread::WaitFor() {
    if (thread.joinable()) thread.join();
}

void TDeviceConnectionThread::Finish(int state, int code) {
    if (Terminated() || !Device) return;
    Device->SetStatus(code);
    // This release store follows SetStatus, so a reader that acquires state 1 or 2 sees the
    // complete StatusText.
    Device->ConnectionState.store(state, std::memory_order_release);
}

void TDeviceConnectionThread::Fail(int code) {
    if (Terminated() || !Device) return;
    // The model and its paths go back to what "Model.ini", left as it was, names.
    Device->ReadModel(Device->ModelIniPath.c_str());
    Finish(csFailed, code);
}

void TDeviceConnectionThread::Execute() {
    if (!Device) return;
    TOTDR& device = *Device;
    // The count runs from 7 down to 0 before the check at the loop's end fails, so there are at
    // most 8 attempts.
    int retries = kRetries;
    device.ConnectionState.store(csConnecting, std::memory_order_release);
    TIni ini((device.ExeDir + "Vantrel.ini").c_str());
    ini.Load(); // a file that cannot be read gives every key its default
    if (Terminated()) return;

    for (;;) {
        // The settings of this attempt.
        const std::string portType = ini.ReadString("hardware", "port_type", "");
        const std::string driver = ini.ReadString("port", portType.c_str(), "");
        // With no module host, or a driver that does not load, the procedure ends at once without
        // a retry.
        if (!device.Modules || !device.Modules->Dll->LoadLink(driver, &device)) {
            Finish(csFailed, cfNoDriver);
            return;
        }
        if (Terminated()) return;
        const int speed = ini.ReadInteger("hardware", "port_speed", 9600);
        const std::string name = ini.ReadString("hardware", "port_name", "COM1");

        int failure = 0;
        const int opened = device.Connect(name.c_str(), speed, TOTDR::kConnectTimeoutMs);
        // A _Connect the driver did not bind makes Connect return 4, so that case gets its own
        // cause rather than one derived from the code.
        device.LinkFailure = opened == 0            ? std::string()
                             : !device.EntryConnect ? MissingConnectCause(driver)
                                                    : LinkFailureCause(portType, driver, name, speed, opened);
        device.PortMayBeBusy = PortMayBeBusy(portType);
        if (opened != 0) {
            failure = cfNoPort;
        } else {
            if (Terminated()) return;
            if (const int identified = device.GetDevInfo(); identified != 0) {
                failure = cfNoIdentity;
                device.LinkFailure = IdentityFailureCause(portType, driver, name, speed, identified);
            } else {
                if (Terminated()) return;
                if (!device.Initialize()) {
                    failure = cfInitFailed;
                } else {
                    if (Terminated()) return;
                    // The device's name and serial; this step is not retried.
                    int value = 0;
                    // Both pointers are cleared first, so a query that fails leaves null rather
                    // than a previous library's string.
                    device.DeviceName = nullptr;
                    device.DeviceSerial = nullptr;
                    const int named = device.ServiceFunction(dsName, &value, &device.DeviceName);
                    const int serial = device.ServiceFunction(dsSerial, &value, &device.DeviceSerial);
                    // Here a nonzero result means success, and both queries must succeed. This is
                    // the opposite sense of Connect and GetDevInfo, where 0 is success.
                    if (named != 0 && serial != 0) {
                        // Only now does "Model.ini" follow the instrument.
                        device.KeepModel();
                        Finish(csConnected, cfConnected);
                    } else {
                        Fail(cfNoNameOrSerial);
                    }
                    return;
                }
            }
        }

        if (retries == 0) {
            // After the last attempt the finish code is that attempt's failure: 3, 1 or 6.
            Fail(failure);
            return;
        }
        --retries;
        // The pause happens only when a link exists; otherwise the next attempt follows at once.
        if (device.Link) device.Link->Delay(kRetryDelayMs);
        if (Terminated()) return;
        // The next attempt loads the driver again and makes a new link.
        device.FreeLink();
        if (Terminated()) return;
    }
}
