// The main window's work around a connection, without widgets: the parameter tables and the
// measurement parameter file after a successful connection, the outcome in the log, and the
// device line of the status bar.
#pragma once

#include <memory>
#include <string>

class TArrayParameters;
class TOTDR;

// After a successful connection: parameters := new tables for the device's model and parameter
// file; the laser-settings file is read for the module with laser number 1 (which may name
// another laser), that laser becomes the module's current one; a parameter set is filled from
// the tables and the module and saved into the measurement parameter file named in the device
// information record. Returns the result of that save (a TIniSaveResult), for the caller to
// report.
int PrepareConnectedDevice(TOTDR& device, std::unique_ptr<TArrayParameters>& parameters);

// The outcome of a connection in the log: the status text (its lines joined by blanks) as a
// message after "connected:", or as an error after "no connection:".
void LogConnectionOutcome(const TOTDR& device);

// The device line of the status bar (code page 1251): device name, serial, module ID and, for a
// model above 200, the module serial: "%s \271%s (%s \271%s)" or "%s \271%s (%s)" (0xB9 is the
// number sign of the code page). A name or serial the library did not give is empty.
std::string DeviceStatusLine(const TOTDR& device);
