// The USB devices under the USB link, behind an interface a test can replace: libusb-1.0 in the
// driver (LibusbBackend.h), a scripted fake in the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A device present on the bus.
struct TUsbCandidate {
    uint16_t Vendor = 0;
    uint16_t Product = 0;
    std::string Path; // names the device on this system (its usbfs node)
};

// An open device: the instrument's interface with one bulk IN and one bulk OUT endpoint.
// Closing (the destructor) releases the interface and gives it back to a kernel driver that had
// it.
class TUsbDevice {
public:
    virtual ~TUsbDevice() = default;

    // Takes the interface for this program (detaching a kernel driver that holds it); false when
    // another has it or it cannot be taken.
    virtual bool Claim() = 0;
    // The largest packet of the bulk IN endpoint.
    virtual size_t PacketSize() const = 0;
    // Bulk OUT of size bytes: the count the device took (0 when it took none before the time-out,
    // a size of 0 sends a zero-length packet and gives 0), -1 on failure.
    virtual long BulkOut(const uint8_t* data, size_t size, int timeoutMs) = 0;
    // Bulk IN of at most size bytes, a whole number of packets: the count received (0 when none
    // came before the time-out), -1 on failure. A transfer ends with a packet shorter than the
    // packet size.
    virtual long BulkIn(uint8_t* data, size_t size, int timeoutMs) = 0;
    // The name of the last failure ("LIBUSB_ERROR_PIPE", ...); text that lives as long as the
    // program.
    virtual const char* ErrorName() const = 0;
};

class TUsbBackend {
public:
    virtual ~TUsbBackend() = default;

    // The devices present, in the system's order; none when the bus cannot be read.
    virtual std::vector<TUsbCandidate> List() = 0;
    // Opens a device that List gave; null when it cannot be opened or has no interface with
    // bulk IN and OUT endpoints.
    virtual std::unique_ptr<TUsbDevice> Open(const TUsbCandidate& candidate) = 0;
};
