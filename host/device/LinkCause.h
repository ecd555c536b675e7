// Why a link did not open, or an open one identified no instrument, in words: the link driver,
// the port it was given and what the driver's error code means in that driver's numbering. The
// connection procedure puts it under the status text of that failure and so into the log.
#pragma once

#include <string>

// portType: the key of [port] that named the driver; driver: its file; name and speed: the
// port name and speed (the TCP port for the TCP drivers) it was given; code: _Connect's result.
std::string LinkFailureCause(const std::string& portType, const std::string& driver, const std::string& name, int speed,
                             int code);
// Why an open link identified no instrument: where, and what _GetDevInfo's code means (3: no
// wake-up or no answer to 0x80, 4: none to 0x08, 7: no whole record to 0x50).
std::string IdentityFailureCause(const std::string& portType, const std::string& driver, const std::string& name,
                                 int speed, int code);
// Whether a link of the port type that did not open may be held by another program: a serial or
// USB port, which one program opens alone. A network link is refused or not answered, never
// held: its failure says so without the words of a busy port.
bool PortMayBeBusy(const std::string& portType);
// The same for a driver that exports no _Connect.
std::string MissingConnectCause(const std::string& driver);
