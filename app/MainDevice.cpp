/*
 * Does the connection-related work that the header declares: it builds the parameter tables and
 * saves the measurement parameter file, logs the outcome, and composes the status-bar device line.
 * Each function reads fields of the device object. Only PrepareConnectedDevice changes state: it
 * replaces the caller's parameter tables and switches the module's laser.
 */
#include "app/MainDevice.h"

#include "host/abi/DevInfo.h"
#include "host/abi/MeasParams.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/MeasFile.h"
#include "host/device/OTDR.h"
#include "model/LogFile.h"

int PrepareConnectedDevice(TOTDR& device, std::unique_ptr<TArrayParameters>& parameters) {
    parameters = std::make_unique<TArrayParameters>(device.Model, device.ParamFile.c_str());
    TUnitOTDR& unit = *device.Unit;
    TString laser = unit.CurrentLaserName();
    // Reading the laser settings can change the laser name held in laser, so the module's laser is
    // selected only after this read.
    parameters->ReadInitialSettings(device.LaserFile.c_str(), unit.ID.c_str(), laser, 1);
    unit.SelectLaser(laser.c_str());
    return SaveMeasurementFile(*parameters, unit, device.DevInfo->MeasFile);
}

void LogConnectionOutcome(const TOTDR& device) {
    std::string text = device.StatusText.c_str();
    // Line ends become blanks so that a status text of several lines stays on one log line.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (device.ConnectionState.load(std::memory_order_acquire) == csConnected)
        LogMessage('M', "connected:", text.c_str());
    else
        LogError('M', "no connection:", text.c_str());
}

std::string DeviceStatusLine(const TOTDR& device) {
    const std::string name = device.DeviceName ? device.DeviceName->c_str() : "";
    const std::string serial = device.DeviceSerial ? device.DeviceSerial->c_str() : "";
    const std::string id = device.Unit ? device.Unit->ID.c_str() : "";
    std::string line = name + " \xB9" + serial + " (" + id;
    if (device.Model > 200) line += std::string(" \xB9") + (device.Unit ? device.Unit->OMSN.c_str() : "");
    return line + ")";
}
