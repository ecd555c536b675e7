// The serial devices of the system, as the port dialog offers them beside COM1 to COM4: the
// USB-serial adapters and modem-class devices through which most reflectometers reach a PC.
#pragma once

#include <string>
#include <vector>

// The paths of the entries of folder named ttyACM or ttyUSB followed by a number (not folders),
// ttyACM before ttyUSB, each by its number; empty when the folder cannot be read.
std::vector<std::string> SerialDevicePaths(const std::string& folder = "/dev");
