// A link that records every byte written to it and answers reads from a script: the wire
// bytes of the measurement library's exchanges, checked without an instrument.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <optional>
#include <vector>

#include "host/abi/Port.h"

class TRecordingLink final : public TPort {
public:
    // Every byte written, in order, and each Write call on its own.
    std::vector<uint8_t> Sent;
    std::vector<std::vector<uint8_t>> Writes;
    // The bytes that reads take, in order.
    std::deque<uint8_t> Answers;
    // The length of each Read call.
    std::vector<int> ReadSizes;
    // The read of this number (0 the first) gets nothing.
    std::optional<int> FailRead;
    int MaxBlockValue = -1;
    int Wakes = 0;

    void Answer(std::initializer_list<uint8_t> bytes) { Answers.insert(Answers.end(), bytes); }
    void Answer(const std::vector<uint8_t>& bytes) { Answers.insert(Answers.end(), bytes.begin(), bytes.end()); }
    void ClearRecord() {
        Sent.clear();
        Writes.clear();
        ReadSizes.clear();
    }

    int Write(const void* buffer, int length) override {
        if (!buffer || length <= 0) return 0;
        const auto* b = static_cast<const uint8_t*>(buffer);
        Writes.emplace_back(b, b + length);
        Sent.insert(Sent.end(), b, b + length);
        return length;
    }
    // A read of length bytes takes them all or, when fewer are scripted, none (and drops the
    // rest, as a read that timed out does).
    int Read(void* buffer, int length) override {
        const int n = int(ReadSizes.size());
        ReadSizes.push_back(length);
        if (!buffer || length <= 0) return 0;
        if ((FailRead && *FailRead == n) || Answers.size() < size_t(length)) {
            if (!(FailRead && *FailRead == n)) Answers.clear();
            return 0;
        }
        auto* to = static_cast<uint8_t*>(buffer);
        for (int i = 0; i < length; ++i) {
            to[i] = Answers.front();
            Answers.pop_front();
        }
        return length;
    }
    int Wake() override {
        ++Wakes;
        return 1;
    }
    int MaxBlock() override { return MaxBlockValue; }
};
