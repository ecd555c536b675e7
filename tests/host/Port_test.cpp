/*
 * Tests TPort, a link whose virtual Write and Read the byte and word helpers go through. The tests
 * check the base class's defaults, Setup's copy of the name, and the byte order of the helpers.
 * TScriptPort records every write in sent and answers reads from the queue incoming, so a test can
 * set up exact bytes and then check what was sent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "host/abi/Port.h"

namespace {

// A link that records what is written and answers reads from a script; readResult replaces
// the result of a read that found its bytes.
class TScriptPort : public TPort {
public:
    // Always returns 7, a value the base class never gives, so a test can see that WriteWordBE and
    // WriteByte hand back the driver's own result.
    int Write(const void* buffer, int length) override {
        const auto* b = static_cast<const uint8_t*>(buffer);
        sent.insert(sent.end(), b, b + length);
        return 7;
    }
    // All or nothing: if the queue holds fewer than length bytes, it returns 0 and consumes
    // nothing, so a failed word read leaves the queue as it was.
    int Read(void* buffer, int length) override {
        if (length <= 0 || int(incoming.size()) < length) return 0;
        for (int i = 0; i < length; ++i) {
            static_cast<uint8_t*>(buffer)[i] = incoming.front();
            incoming.pop_front();
        }
        return 1;
    }
    std::vector<uint8_t> sent;
    std::deque<uint8_t> incoming;
};

} // namespace

// With no driver, the base class refuses every transfer with -1 and still counts as usable while
// Error is 0. Close, ReservedB and Delay are only called here; nothing is checked after them.
TEST(TPort, BaseClassDefaults) {
    TPort port;
    EXPECT_EQ(port.Name, nullptr);
    EXPECT_EQ(port.Speed, 9600);
    EXPECT_EQ(port.Timeout, 300);
    EXPECT_EQ(port.Flags, 0);
    EXPECT_EQ(port.Error, 0);
    EXPECT_TRUE(port.IsUsable());
    EXPECT_EQ(port.Open(), -1);
    EXPECT_EQ(port.Wake(), -1);
    EXPECT_EQ(port.ReservedA(), -1);
    uint8_t buf[4] = {};
    EXPECT_EQ(port.Write(buf, 4), -1);
    EXPECT_EQ(port.Read(buf, 4), -1);
    EXPECT_EQ(port.Read(buf, -4), -1);
    EXPECT_EQ(port.WriteByte(1), -1); // through Write
    EXPECT_EQ(port.WriteWordBE(1), -1);
    EXPECT_EQ(port.MaxBlock(), 0);
    EXPECT_EQ(port.ReservedC(), 0);
    EXPECT_EQ(port.ReservedD(), -1);
    EXPECT_EQ(port.GetSpeed(), 9600);
    port.Close();
    port.ReservedB();
    port.Delay(100);
}

TEST(TPort, SetupKeepsACopyAndReplacesIt) {
    auto* port = new TPort;
    char name[] = "COM1";
    port->Setup(name, 115200, 800);
    // Changing the caller's buffer after Setup does not reach Name, so Setup keeps its own copy.
    name[0] = 'X';
    ASSERT_NE(port->Name, nullptr);
    EXPECT_STREQ(port->Name, "COM1");
    EXPECT_EQ(port->Speed, 115200);
    EXPECT_EQ(port->Timeout, 800);
    EXPECT_EQ(port->GetSpeed(), 115200);
    port->Setup("192.168.0.10", 3000, 800);
    EXPECT_STREQ(port->Name, "192.168.0.10");
    // A null name clears Name rather than keeping the old text.
    port->Setup(nullptr, 1, 2);
    EXPECT_EQ(port->Name, nullptr);
    port->Setup("again", 1, 2);
    delete port;      // frees the name (the sanitizer build checks it)
    delete new TPort; // never set up: only the object is freed
}

TEST(TPort, WordsAndBytesGoThroughWriteAndRead) {
    TScriptPort port;
    EXPECT_EQ(port.WriteWordBE(0x1234), 7);
    EXPECT_EQ(port.WriteByte(0x1FF), 7); // the low 8 bits
    EXPECT_EQ(port.sent, (std::vector<uint8_t>{0x12, 0x34, 0xFF}));

    // ReadWord turns 0x34, 0x12 into 0x1234, so the low byte comes first. ReadWordBE turns the
    // next 0x34, 0x12 into 0x3412, high byte first.
    port.incoming = {0x34, 0x12, 0x34, 0x12, 0x5A};
    uint16_t w = 0;
    EXPECT_TRUE(port.ReadWord(&w));
    EXPECT_EQ(w, 0x1234);
    EXPECT_TRUE(port.ReadWordBE(&w));
    EXPECT_EQ(w, 0x3412);
    uint8_t b = 0;
    EXPECT_TRUE(port.ReadByte(&b));
    EXPECT_EQ(b, 0x5A);
}

TEST(TPort, FailedReadsLeaveTheTargetUnchanged) {
    TScriptPort port;
    uint8_t b = 0xEE;
    EXPECT_FALSE(port.ReadByte(&b));
    EXPECT_EQ(b, 0xEE);
    uint16_t w = 0xBEEF;
    // Because Read is all or nothing, the single byte is still queued after ReadWord fails, so
    // ReadWordBE meets the same short input.
    port.incoming = {0x01}; // one byte short of a word
    EXPECT_FALSE(port.ReadWord(&w));
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_FALSE(port.ReadWordBE(&w));
    EXPECT_EQ(w, 0xBEEF);
}

TEST(TPort, ADriverIsUsedThroughTheBasePointer) {
    TPort* link = new TScriptPort;
    link->Setup("COM2", 9600, 800);
    // A nonzero Error alone makes IsUsable false; writes through the base pointer still reach the
    // driver.
    link->Error = 3;
    EXPECT_FALSE(link->IsUsable());
    link->WriteWordBE(0xABCD);
    EXPECT_EQ(static_cast<TScriptPort*>(link)->sent, (std::vector<uint8_t>{0xAB, 0xCD}));
    delete link;
}
