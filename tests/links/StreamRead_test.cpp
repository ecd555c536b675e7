// The read and send rules of the links over a byte stream, against a scripted stream: chunks,
// signals, the end of the stream, failures, the deadline and a peer that takes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "libs/links/common/ByteStream.h"
#include "libs/links/common/StreamRead.h"
#include "libs/links/common/StreamSend.h"

namespace {

// Each receive takes the next step of the script: bytes, nothing waiting, a signal, the end, or
// a failure. A wait is answered from its own script (ready when it runs out).
struct TStep {
    enum { Data, Nothing, Signal, End, Fail } Kind;
    std::string Bytes;
};

class TScriptStream : public TByteStream {
public:
    std::deque<TStep> Receives;
    std::deque<int> Waits; // 1 ready, 0 time-out, -1 with EINTR
    int Received = 0;      // receive calls
    // Each send takes at most the next count of bytes (all when the script ran out); 0: no
    // room (EAGAIN), -1: a failure, -2: a signal. Waits for room are answered as Waits are.
    std::deque<long> Sends;
    std::deque<int> RoomWaits;
    std::string Sent;

    long SendNow(const uint8_t* data, size_t size) override {
        long take = long(size);
        if (!Sends.empty()) {
            take = std::min(Sends.front(), long(size));
            Sends.pop_front();
        }
        if (take <= 0) {
            errno = take == 0 ? EAGAIN : take == -1 ? EPIPE : EINTR;
            return -1;
        }
        Sent.append(reinterpret_cast<const char*>(data), size_t(take));
        return take;
    }
    int WaitWritable(int) override { return Next(RoomWaits); }
    int WaitReadable(int) override { return Next(Waits); }
    long ReceiveNow(uint8_t* data, size_t size) override {
        ++Received;
        if (Receives.empty()) {
            errno = EAGAIN;
            return -1;
        }
        TStep& s = Receives.front();
        switch (s.Kind) {
        case TStep::Data: {
            size_t n = std::min(size, s.Bytes.size());
            std::copy_n(s.Bytes.begin(), n, data);
            s.Bytes.erase(0, n);
            if (s.Bytes.empty()) Receives.pop_front();
            return long(n);
        }
        case TStep::Nothing:
            Receives.pop_front();
            errno = EAGAIN;
            return -1;
        case TStep::Signal:
            Receives.pop_front();
            errno = EINTR;
            return -1;
        case TStep::End: return 0;
        case TStep::Fail: errno = ECONNRESET; return -1;
        }
        return -1;
    }

private:
    static int Next(std::deque<int>& waits) {
        if (waits.empty()) return 1;
        int w = waits.front();
        if (waits.size() > 1) waits.pop_front(); // the last answer repeats
        if (w < 0) errno = EINTR;
        return w;
    }
};

std::string Text(const uint8_t* b, size_t n) { return std::string(reinterpret_cast<const char*>(b), n); }

} // namespace

TEST(StreamRead, ReceiveAllIsAllOrNothing) {
    struct {
        const char* what;
        std::deque<TStep> receives;
        std::deque<int> waits;
        bool result;
    } cases[] = {
        {"one chunk", {{TStep::Data, "abcde"}}, {}, true},
        {"chunks with pauses and signals",
         {{TStep::Data, "a"},
          {TStep::Nothing, ""},
          {TStep::Signal, ""},
          {TStep::Data, "bc"},
          {TStep::Nothing, ""},
          {TStep::Data, "de"}},
         {-1, 1, 1},
         true},
        {"end of stream after three bytes", {{TStep::Data, "abc"}, {TStep::End, ""}}, {}, false},
        {"failure after three bytes", {{TStep::Data, "abc"}, {TStep::Fail, ""}}, {}, false},
        {"time-out after three bytes", {{TStep::Data, "abc"}, {TStep::Nothing, ""}}, {0}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptStream s;
        s.Receives = c.receives;
        s.Waits = c.waits;
        uint8_t buf[5] = {};
        // A short deadline: a wait that times out is the only way to pass it here.
        EXPECT_EQ(ReceiveAll(s, buf, sizeof buf, TDeadline(50)), c.result);
        if (c.result) {
            EXPECT_EQ(Text(buf, 5), "abcde");
        }
    }
}

TEST(StreamRead, ReceiveFirstTakesTheFirstChunkOnly) {
    TScriptStream s;
    s.Receives = {{TStep::Nothing, ""}, {TStep::Data, "0123456789"}, {TStep::Data, "more"}};
    s.Waits = {-1, 1};
    uint8_t buf[64] = {};
    EXPECT_EQ(ReceiveFirst(s, buf, 64, TDeadline(1000)), 10u);
    EXPECT_EQ(Text(buf, 10), "0123456789");
    // At most the size asked for; the rest of the chunk stays.
    EXPECT_EQ(ReceiveFirst(s, buf, 2, TDeadline(1000)), 2u);
    EXPECT_EQ(Text(buf, 2), "mo");
    EXPECT_EQ(ReceiveFirst(s, buf, 0, TDeadline(1000)), 0u);

    TScriptStream ended;
    ended.Receives = {{TStep::End, ""}};
    EXPECT_EQ(ReceiveFirst(ended, buf, 64, TDeadline(1000)), 0u);
    TScriptStream silent;
    silent.Waits = {0};
    EXPECT_EQ(ReceiveFirst(silent, buf, 64, TDeadline(0)), 0u);
}

TEST(StreamRead, DiscardWaitingTakesOnlyWhatWaitsUpToTheLimit) {
    TScriptStream s;
    s.Receives = {{TStep::Data, std::string(10000, 'x')}, {TStep::Signal, ""}, {TStep::Data, "yz"}};
    EXPECT_EQ(DiscardWaiting(s, 20000), 10002u);
    EXPECT_EQ(DiscardWaiting(s, 20000), 0u); // nothing waits: no wait either

    TScriptStream endless;
    endless.Receives = {{TStep::Data, std::string(100000, 'x')}};
    EXPECT_EQ(DiscardWaiting(endless, 65536), 65536u);
}

TEST(StreamSend, SendAllEndsAtItsDeadlineOrWhenNothingMoves) {
    struct {
        const char* what;
        std::deque<long> sends;
        std::deque<int> waits;
        int deadlineMs, stallMs;
        bool result;
    } cases[] = {
        {"all at once", {}, {}, 50, INT_MAX, true},
        {"in pieces, with no room and signals between", {2, 0, 1, -2, 0, 2}, {1, -1, 1}, 50, INT_MAX, true},
        {"a byte now and then never stalls", {1, 0, 1, 0, 1, 0, 1, 0, 1}, {1}, 1000, 30, true},
        {"a peer that went", {2, -1}, {}, 50, INT_MAX, false},
        {"no room until the deadline", {2, 0}, {0}, 50, INT_MAX, false},
        // Long before its deadline: the send gives up once nothing moved for the stall time.
        {"no room until a stall", {2, 0}, {0}, 600000, 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptStream s;
        s.Sends = c.sends;
        s.RoomWaits = c.waits;
        const std::string data = "abcde";
        EXPECT_EQ(
            SendAll(s, reinterpret_cast<const uint8_t*>(data.data()), data.size(), TDeadline(c.deadlineMs), c.stallMs),
            c.result);
        if (c.result) {
            EXPECT_EQ(s.Sent, data);
        }
    }
}
