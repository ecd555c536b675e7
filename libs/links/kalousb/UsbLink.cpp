/*
 * Finds the instrument among the devices on the match list and moves the link's bytes through it.
 * Open reads the match list once per link, makes the libusb back-end when first needed and takes
 * the first device that opens and can be claimed; the link owns it as Handle until the next Open
 * or its own end. Write hands the bytes to WriteInPieces under one deadline, and a write that does
 * not finish marks the link failed. Read serves bytes from a buffer that bulk IN transfers of
 * whole packets fill, and refills it only once it is empty.
 */
#include "libs/links/kalousb/UsbLink.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "libs/links/common/LinkTimeouts.h"
#include "libs/links/common/PieceWrite.h"
#include "libs/links/kalousb/LibusbBackend.h"
#include "platform/ExeDir.h"

TUsbDevicePath UsbDevicePath;

std::string TUsbDevicePath::Get() const {
    // The lock lets links on other threads read or replace the path as a whole.
    std::lock_guard<std::mutex> lock(mutex);
    return path;
}

void TUsbDevicePath::Set(const std::string& p) {
    std::lock_guard<std::mutex> lock(mutex);
    path = p;
}

// Goes through the devices in the back-end's order and skips any pair that is not on the list,
// without opening it.
TUsbDevice* FindUsbDevice(TUsbBackend& backend, const std::vector<TUsbId>& matchList) {
    for (const TUsbCandidate& c : backend.List()) {
        if (std::find(matchList.begin(), matchList.end(), TUsbId{c.Vendor, c.Product}) == matchList.end()) continue;
        std::unique_ptr<TUsbDevice> device = backend.Open(c);
        // A device that fails to open or claim is closed when its pointer goes out of scope, and
        // the search goes on.
        if (!device || !device->Claim()) continue;
        UsbDevicePath.Set(c.Path);
        // From here the caller owns the device; TUsb deletes it in CloseDevice.
        return device.release();
    }
    return nullptr;
}

TUsbDevice* OpenUsbDevice(TUsbBackend& backend, const std::vector<TUsbId>& matchList) {
    return FindUsbDevice(backend, matchList);
}

TUsb::TUsb() { Speed = 256000; }

TUsb::TUsb(std::shared_ptr<TUsbBackend> b, std::vector<TUsbId> list)
    : backend(std::move(b)), matchList(std::move(list)) {
    Speed = 256000;
}

TUsb::~TUsb() { CloseDevice(); }

// The name is copied into a buffer of its own made with new[], and the earlier Name is freed with
// delete[].
void TUsb::Setup(const char* name, int speed, int timeout) {
    if (name && *name) {
        size_t n = std::strlen(name);
        char* copy = new char[n + 1];
        std::memcpy(copy, name, n + 1);
        delete[] Name;
        Name = copy;
    } else {
        Speed = speed;
    }
    Timeout = timeout;
}

int TUsb::Open() {
    Error = 0;
    // A reopen first closes the device held, so one link never holds two devices; it also clears
    // the failed mark.
    CloseDevice();
    failed = false;
    // Read once per link, and an empty list is kept too, so later Opens do not read the file
    // again.
    if (!matchList) matchList = ReadUsbMatchList(ExecutableDir() + kUsbMatchFile);
    // Without a list no device is the instrument: the bus is not even looked at.
    if (!matchList->empty()) {
        if (!backend) backend = MakeLibusbBackend();
        Handle = OpenUsbDevice(*backend, *matchList);
    }
    if (!Handle) Error = 4;
    return Error;
}

int TUsb::Write(const void* buffer, int length) {
    // A null buffer is accepted only with length 0, which sends the zero-length transfer.
    if (!Handle || failed || length < 0 || (!buffer && length > 0)) return 0;
    const int timeout = TransferTimeoutMs();
    // Each transfer waits at most the transfer time-out, and less when WriteInPieces passes less
    // time remaining under the deadline.
    const TDeadline deadline(SendTimeoutMs(timeout, size_t(length), Speed));
    const int done = WriteInPieces(buffer, length, deadline, [&](const uint8_t* data, size_t size, int ms) {
        return Handle->BulkOut(data, size, std::min(ms, timeout));
    });
    if (!done) failed = true;
    return done;
}

int TUsb::Read(void* buffer, int count) {
    ReadError = nullptr;
    // INT_MIN is refused because it cannot be negated in int.
    if (!buffer || count == 0 || count == INT_MIN || !Handle || failed) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t n = size_t(count < 0 ? -count : count);
    if (count < 0) {
        // Bytes kept from an earlier transfer come first. A new transfer is made only when none
        // wait, e.g. -100 with 30 bytes waiting gives 30 without touching the bus.
        if (inStart == inEnd && Fill(n) <= 0) return 0;
        return int(TakeBuffered(out, n));
    }
    size_t got = 0, last = 0;
    while (got < n) {
        // A transfer that brings nothing or fails ends the read with 0; the bytes already copied
        // stay in the caller's buffer.
        if (inStart == inEnd && Fill(n - got) <= 0) return 0;
        last = TakeBuffered(out + got, n - got);
        got += last;
    }
    // e.g. a count of 100 whose bytes arrive as 40 and then 60 makes two transfers and returns 60.
    return int(last);
}

void TUsb::Delay(uint16_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// e.g. a Timeout of 200 gives 600, and 2000 stays 2000.
int TUsb::TransferTimeoutMs() const { return std::max<int>(Timeout, kMinTransferMs); }

long TUsb::Fill(size_t want) {
    // Whole packets only: a request that ends inside a packet can overflow and lose it.
    size_t packet = std::max<size_t>(Handle->PacketSize(), 1);
    // e.g. want 100 with 64-byte packets: (100 + 63) / 64 * 64 = 128. A want above kMaxTransfer is
    // first cut to 16384.
    size_t size = (std::min(want, kMaxTransfer) + packet - 1) / packet * packet;
    if (inBuffer.size() < size) inBuffer.resize(size);
    // Fill is called only once the buffer is empty, so resetting the indices drops nothing.
    inStart = inEnd = 0;
    long k = Handle->BulkIn(inBuffer.data(), size, TransferTimeoutMs());
    if (k < 0) {
        ReadError = Handle->ErrorName();
        return -1;
    }
    // Keeps the count within what was asked, whatever the back-end reports.
    inEnd = std::min(size_t(k), size);
    return long(inEnd);
}

size_t TUsb::TakeBuffered(uint8_t* out, size_t most) {
    size_t n = std::min(most, inEnd - inStart);
    std::memcpy(out, inBuffer.data() + inStart, n);
    inStart += n;
    return n;
}

void TUsb::CloseDevice() {
    delete Handle;
    Handle = nullptr;
    // Bytes still buffered came from the closed device and are dropped with it.
    inStart = inEnd = 0;
}
