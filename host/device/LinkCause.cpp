#include "host/device/LinkCause.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// The file part of a driver's path.
std::string FilePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a port type names a network link (the plain TCP link or a serial device server).
bool IsNetworkLink(const std::string& portType) { return portType == "tcp" || portType == "tcpS"; }

// Whether a TCP port name is an IPv4 address in dotted text, which needs no name lookup.
bool IsDottedAddress(const std::string& name) {
    in_addr address{};
    return inet_pton(AF_INET, name.c_str(), &address) == 1;
}

// What a code of the driver's numbering means; empty when the driver does not give it. name: the
// port name the driver was given.
std::string Meaning(const std::string& portType, const std::string& name, int code) {
    if (portType == "com") {
        switch (code) {
        case 1: return "opening the port failed";
        case 2: return "reading the port's settings failed";
        case 3: return "writing the port's settings failed";
        case 4: return "no port name was given";
        default: return std::string();
        }
    }
    if (IsNetworkLink(portType)) {
        switch (code) {
        case 1:
            // An address needs no lookup: only the connection can have failed.
            return IsDottedAddress(name)
                       ? "the connection was refused or not answered"
                       : "the host name did not resolve or the connection was refused or not answered";
        case 3: return "the instrument did not answer the wake-up";
        default: return std::string();
        }
    }
    if (portType == "usb" && code == 4) return "no instrument that usb.ini lists could be opened";
    return std::string();
}

// The driver's file and the port it was given.
std::string Where(const std::string& portType, const std::string& driver, const std::string& name, int speed) {
    std::string where = FilePart(driver);
    if (IsNetworkLink(portType))
        where += " to " + name + ":" + std::to_string(speed);
    else if (portType != "usb" && !name.empty())
        where += " on " + name;
    return where;
}

} // namespace

std::string LinkFailureCause(const std::string& portType, const std::string& driver, const std::string& name, int speed,
                             int code) {
    const std::string where = Where(portType, driver, name, speed);
    std::string meaning = Meaning(portType, name, code);
    if (meaning.empty()) meaning = "the link did not open";
    return where + ": " + meaning + " (error " + std::to_string(code) + ").";
}

bool PortMayBeBusy(const std::string& portType) { return !IsNetworkLink(portType); }

std::string MissingConnectCause(const std::string& driver) {
    return FilePart(driver) + ": the driver has no _Connect.";
}

std::string IdentityFailureCause(const std::string& portType, const std::string& driver, const std::string& name,
                                 int speed, int code) {
    const std::string where = Where(portType, driver, name, speed);
    std::string meaning;
    switch (code) {
    case 3:
        meaning = "the instrument did not wake or did not answer the identification (0x80): it took no command or "
                  "sent nothing back in time";
        break;
    case 4: meaning = "the instrument did not answer the version query (0x08)"; break;
    case 7: meaning = "the instrument's identification record (0x50) did not come whole"; break;
    default: meaning = "the instrument was not identified"; break;
    }
    return where + ": " + meaning + " (error " + std::to_string(code) + ").";
}
