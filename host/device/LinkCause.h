// Why a link did not open, in words: the link driver, the port it was given and what the
// driver's error code means in that driver's numbering. The connection procedure puts it under
// the status text of a port that did not open and so into the log.
#pragma once

#include <string>

// portType: the key of [port] that named the driver; driver: its file; name and speed: the
// port name and speed (the TCP port for the TCP drivers) it was given; code: _Connect's result.
std::string LinkFailureCause(const std::string& portType, const std::string& driver, const std::string& name, int speed,
                             int code);
// The same for a driver that exports no _Connect.
std::string MissingConnectCause(const std::string& driver);
