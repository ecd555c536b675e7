// A USB back-end for the USB link's tests: scripted devices (present, refusing to open or to be
// claimed), each served by the simulator's USB endpoints or by scripted packets, with failures
// and stalls on demand. It records what was opened and claimed and every transfer. Like a real
// bulk endpoint, a bulk IN request that ends inside the next packet overflows (the packet is
// lost) and a transfer ends with a short packet. Time does not pass: a request with nothing to
// receive times out at once.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/links/kalousb/UsbBackend.h"
#include "sim/SimUsbDevice.h"

struct TFakeUsbDeviceScript {
    TUsbCandidate Candidate;
    bool OpenFails = false;
    bool ClaimFails = false;
    // Bulk IN packets come from the simulator when there is one, else from Packets.
    std::shared_ptr<TSimUsbDevice> Sim;
    std::deque<std::vector<uint8_t>> Packets;
    size_t PacketSize = 64;
    // The next bulk IN (OUT) transfer fails with this name, then the device works again.
    const char* FailIn = nullptr;
    const char* FailOut = nullptr;
    // Bulk OUT takes at most this many bytes a transfer; 0: none (it times out); -1: all.
    long OutLimit = -1;
    std::vector<uint8_t> Written;
};

struct TFakeUsbTransfer {
    bool In = false;
    size_t Size = 0;
    int TimeoutMs = 0;
    long Result = 0;
};

struct TFakeUsbRecord {
    std::vector<std::string> Opened, Claimed;
    std::vector<TFakeUsbTransfer> Transfers;
    std::vector<const char*> Overflows; // a request ended inside a packet
};

class TFakeUsbDevice final : public TUsbDevice {
public:
    TFakeUsbDevice(TFakeUsbDeviceScript& s, TFakeUsbRecord& r) : s(s), r(r) {}

    bool Claim() override {
        if (s.ClaimFails) {
            error = "LIBUSB_ERROR_BUSY";
            return false;
        }
        r.Claimed.push_back(s.Candidate.Path);
        return true;
    }
    size_t PacketSize() const override { return s.PacketSize; }
    long BulkOut(const uint8_t* data, size_t size, int timeoutMs) override {
        long result = 0;
        if (Fails(s.FailOut)) {
            result = -1;
        } else {
            size_t n = s.OutLimit < 0 ? size : std::min(size, size_t(s.OutLimit));
            s.Written.insert(s.Written.end(), data, data + n);
            if (s.Sim && n > 0) s.Sim->BulkOut({data, n});
            result = long(n);
        }
        r.Transfers.push_back({false, size, timeoutMs, result});
        return result;
    }
    long BulkIn(uint8_t* data, size_t size, int timeoutMs) override {
        long result = 0;
        if (Fails(s.FailIn)) {
            result = -1;
        } else {
            size_t got = 0;
            for (;;) {
                std::optional<size_t> next = NextSize();
                if (!next) break;
                if (*next > size - got) { // the request ends inside this packet: it is lost
                    Take();
                    error = "LIBUSB_ERROR_OVERFLOW";
                    r.Overflows.push_back(error);
                    result = -1;
                    break;
                }
                std::vector<uint8_t> p = Take();
                std::copy(p.begin(), p.end(), data + got);
                got += p.size();
                if (p.size() < s.PacketSize || got == size) break;
            }
            if (result == 0) result = long(got);
        }
        r.Transfers.push_back({true, size, timeoutMs, result});
        return result;
    }
    const char* ErrorName() const override { return error; }

private:
    // A failure scripted for this transfer, taken: the device works again after it.
    bool Fails(const char*& scripted) {
        if (!scripted) return false;
        error = scripted;
        scripted = nullptr;
        return true;
    }
    std::optional<size_t> NextSize() const {
        if (s.Sim) return s.Sim->NextPacketSize();
        if (s.Packets.empty()) return std::nullopt;
        return s.Packets.front().size();
    }
    std::vector<uint8_t> Take() {
        if (s.Sim) return s.Sim->TakePacket();
        std::vector<uint8_t> p = std::move(s.Packets.front());
        s.Packets.pop_front();
        return p;
    }

    TFakeUsbDeviceScript& s;
    TFakeUsbRecord& r;
    const char* error = "LIBUSB_SUCCESS";
};

class TFakeUsbBackend final : public TUsbBackend {
public:
    std::vector<TFakeUsbDeviceScript> Devices;
    TFakeUsbRecord Record;

    std::vector<TUsbCandidate> List() override {
        std::vector<TUsbCandidate> list;
        for (const auto& d : Devices) list.push_back(d.Candidate);
        return list;
    }
    std::unique_ptr<TUsbDevice> Open(const TUsbCandidate& candidate) override {
        for (auto& d : Devices) {
            if (d.Candidate.Path != candidate.Path) continue;
            Record.Opened.push_back(d.Candidate.Path);
            if (d.OpenFails) return nullptr;
            return std::make_unique<TFakeUsbDevice>(d, Record);
        }
        return nullptr;
    }
};
