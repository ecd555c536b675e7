// Which USB devices the link may take for the instrument: a list of vendor:product pairs in a
// small settings file next to the program ("usb.ini", section [devices]). A device that is not on
// the list is never opened.
//
//     [devices]
//     ; vendor:product in hexadecimal, as lsusb shows them
//     otdr=1234:5678
//
// Each line of the section names one pair: its value, or the line itself when it has no '='.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TUsbId {
    uint16_t Vendor = 0;
    uint16_t Product = 0;
    bool operator==(const TUsbId&) const = default;
};

// The file name of the list, next to the executable.
inline constexpr char kUsbMatchFile[] = "usb.ini";

// "vvvv:pppp", each 1 to 4 hexadecimal digits (an optional 0x before each), spaces around them
// allowed; false for anything else.
bool ParseUsbId(const std::string& text, TUsbId& id);
// The pairs of the file's [devices] section in their order; lines that name no pair are
// skipped. Empty when the file is missing or unreadable.
std::vector<TUsbId> ReadUsbMatchList(const std::string& path);
