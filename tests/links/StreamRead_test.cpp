// The read rules of the links over a byte stream, against a scripted stream: chunks, signals,
// the end of the stream, failures and the deadline.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "libs/links/common/ByteStream.h"
#include "libs/links/common/StreamRead.h"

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

    bool SendAll(const uint8_t*, size_t) override { return true; }
    int WaitReadable(int) override {
        if (Waits.empty()) return 1;
        int w = Waits.front();
        Waits.pop_front();
        if (w < 0) errno = EINTR;
        return w;
    }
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
