// The USB link of kalousb: the instrument's bulk interface on USB, found among the devices of a
// match list (UsbMatchList.h), with the bytes of the instrument protocol in bulk transfers.
//
// The link needs no wake-up (Wake is the base class's: ready), so the identification starts at
// once with its first command. Reads take whole packets into a buffer of the link and keep what a
// caller did not ask for yet, so no byte of a packet is lost however the answer is split.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/abi/Port.h"
#include "libs/links/kalousb/UsbBackend.h"
#include "libs/links/kalousb/UsbMatchList.h"

// The path of the device that the search found last, shared by every link of the process.
class TUsbDevicePath {
public:
    std::string Get() const;
    void Set(const std::string& path);

private:
    mutable std::mutex mutex;
    std::string path;
};
extern TUsbDevicePath UsbDevicePath;

// The first present device, in the system's order, that is on the match list, opens and lets
// its interface be claimed; its path goes into UsbDevicePath. Null when there is none. A device
// not on the list is never opened.
TUsbDevice* FindUsbDevice(TUsbBackend& backend, const std::vector<TUsbId>& matchList);
// The device for a new link: FindUsbDevice's (it stays open: a device is not opened twice).
TUsbDevice* OpenUsbDevice(TUsbBackend& backend, const std::vector<TUsbId>& matchList);

class TUsb final : public TPort {
public:
    // Bulk transfers wait the link's Timeout, never less than this (the measurement library's
    // waits for an accumulation count on it).
    static constexpr int kMinTransferMs = 600;
    // The largest bulk IN request.
    static constexpr size_t kMaxTransfer = 16 * 1024;

    // Speed 256000. The devices through libusb, the match list from "usb.ini" next to the
    // executable, both at Open.
    TUsb();
    // On the given back-end and match list (tests).
    TUsb(std::shared_ptr<TUsbBackend> backend, std::vector<TUsbId> matchList);
    // Closes the device when one is open.
    ~TUsb() override;

    // A non-empty name replaces Name; with an empty (or null) name the speed replaces Speed
    // instead. Timeout := timeout.
    void Setup(const char* name, int speed, int timeout) override;
    // Error 0 and the device of OpenUsbDevice; Error 4 when no device on the match list opened.
    int Open() override;
    // Every byte in bulk OUT transfers: 1 when all went out, 0 when a transfer failed or took
    // nothing, or the bytes did not all go out within the transfer time-out plus the time they
    // take at Speed. A length of 0 sends one zero-length transfer and gives 1. A write that
    // failed so fails the link: from then on Read and Write fail at once, until the next Open.
    int Write(const void* buffer, int length) override;
    // A positive count: nonzero (the count of the last piece) when all count bytes came, 0 when a
    // transfer brought nothing within its time-out or failed. A negative count: the bytes waiting
    // in the link or brought by one transfer, at most -count. 0 and INT_MIN: 0. A failed
    // transfer leaves its name in ReadError.
    int Read(void* buffer, int count) override;
    void Delay(uint16_t milliseconds) override;
    int MaxBlock() override { return 64; }

    TUsbDevice* Handle = nullptr; // the open device, owned
    // The back-end's name of the failure that ended the last Read with 0; null after a Read
    // that did not fail.
    const char* ReadError = nullptr;

private:
    int TransferTimeoutMs() const;
    // One bulk IN of whole packets for at least want bytes into the link's buffer (empty before):
    // the count received, 0 on a time-out, -1 on failure (ReadError set).
    long Fill(size_t want);
    // Up to most bytes from the link's buffer.
    size_t TakeBuffered(uint8_t* out, size_t most);
    void CloseDevice();

    std::shared_ptr<TUsbBackend> backend;
    std::optional<std::vector<TUsbId>> matchList;
    std::vector<uint8_t> inBuffer; // bytes of the last bulk IN from inStart to inEnd not read yet
    size_t inStart = 0, inEnd = 0;
    bool failed = false; // a write did not go out: see Write
};
