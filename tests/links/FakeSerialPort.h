// A serial port for the COM link's tests that records every call (the deadlines of each read, the
// modem lines, the sleeps, the beeps, the bytes written) and serves scripted input, with knobs
// for the ways a port fails. Time does not pass: a read with nothing waiting returns at once.
// The link owns the port; the test keeps the script.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "libs/links/kalocom/SerialPort.h"

struct TFakeSerialScript {
    struct TEvent {
        enum TKind { Open, Close, ReadSettings, WriteSettings, ModemLines, Read, Write, Sleep, Beep };
        TKind Kind = Open;
        size_t Size = 0;               // Read: bytes asked; Write: bytes given
        int IntervalMs = 0;            // Read
        int TotalMs = 0;               // Read; Write: its wait for room
        long Result = 0;               // Read, Write
        int Ms = 0;                    // Sleep
        bool Rts = false, Dtr = false; // ModemLines
        TLineSettings Settings = {};   // WriteSettings
        std::string Path = {};         // Open
    };

    // Bytes waiting to be read.
    std::deque<uint8_t> Input;
    // A source that never pauses: every read brings all it asks (0x55 bytes).
    bool Endless = false;
    // The settings ReadSettings reports.
    TLineSettings Current{9600, 7, TLineSettings::EvenParity, TLineSettings::TwoStopBits, true, true};
    bool OpenFails = false;
    bool ReadSettingsFails = false;
    bool WriteSettingsFails = false;
    // The modem-line call of this index (from 0) and every later one fail; -1: none.
    int ModemFailsFrom = -1;
    // Reads fail (the port hung up).
    bool ReadFails = false;
    // At most this many bytes per write call; 0: no byte goes out (a stalled port); -1: all.
    long WriteLimit = -1;

    std::vector<TEvent> Events;
    std::vector<uint8_t> Written;

    // The events of one kind, in order.
    std::vector<TEvent> Of(TEvent::TKind kind) const {
        std::vector<TEvent> found;
        for (const TEvent& e : Events)
            if (e.Kind == kind) found.push_back(e);
        return found;
    }
};

class TFakeSerialPort final : public TSerialPort {
public:
    using TEvent = TFakeSerialScript::TEvent;

    explicit TFakeSerialPort(std::shared_ptr<TFakeSerialScript> script) : s(std::move(script)) {}

    int Open(const std::string& path) override {
        s->Events.push_back({.Kind = TEvent::Open, .Path = path});
        return s->OpenFails ? -1 : 100;
    }
    void Close() override { s->Events.push_back({.Kind = TEvent::Close}); }
    bool ReadSettings(TLineSettings& settings) override {
        s->Events.push_back({.Kind = TEvent::ReadSettings});
        if (s->ReadSettingsFails) return false;
        settings = s->Current;
        return true;
    }
    bool WriteSettings(const TLineSettings& settings) override {
        s->Events.push_back({.Kind = TEvent::WriteSettings, .Settings = settings});
        if (s->WriteSettingsFails) return false;
        s->Current = settings;
        return true;
    }
    bool SetModemLines(bool rts, bool dtr) override {
        int index = int(s->Of(TEvent::ModemLines).size());
        s->Events.push_back({.Kind = TEvent::ModemLines, .Rts = rts, .Dtr = dtr});
        return s->ModemFailsFrom < 0 || index < s->ModemFailsFrom;
    }
    long Read(uint8_t* data, size_t size, int intervalMs, int totalMs) override {
        long got = 0;
        if (s->ReadFails) {
            got = -1;
        } else if (s->Endless) {
            std::fill_n(data, size, uint8_t(0x55));
            got = long(size);
        } else {
            size_t n = std::min(size, s->Input.size());
            std::copy_n(s->Input.begin(), n, data);
            s->Input.erase(s->Input.begin(), s->Input.begin() + long(n));
            got = long(n);
        }
        s->Events.push_back(
            {.Kind = TEvent::Read, .Size = size, .IntervalMs = intervalMs, .TotalMs = totalMs, .Result = got});
        return got;
    }
    long Write(const uint8_t* data, size_t size, int timeoutMs) override {
        size_t n = s->WriteLimit < 0 ? size : std::min(size, size_t(s->WriteLimit));
        s->Written.insert(s->Written.end(), data, data + n);
        s->Events.push_back({.Kind = TEvent::Write, .Size = size, .TotalMs = timeoutMs, .Result = long(n)});
        return long(n);
    }
    void Sleep(int milliseconds) override { s->Events.push_back({.Kind = TEvent::Sleep, .Ms = milliseconds}); }
    void Beep() override { s->Events.push_back({.Kind = TEvent::Beep}); }

private:
    std::shared_ptr<TFakeSerialScript> s;
};
