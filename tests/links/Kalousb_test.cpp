// The USB link: TUsb on a fake back-end (which device it takes, reads of whole packets with
// nothing lost, writes, failures without any window), the match list file, and kalousb.so loaded
// by name.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "libs/links/common/LinkFrame.h"
#include "libs/links/kalousb/LibusbBackend.h"
#include "libs/links/kalousb/UsbLink.h"
#include "libs/links/kalousb/UsbMatchList.h"
#include "links/FakeUsb.h"
#include "links/LinkDriver.h"

namespace {

using TBytes = std::vector<uint8_t>;

// The two ids differ only in product; TUsbRig's default match list holds both, so a case can show
// the link moving on to the second listed id when a device of the first cannot be claimed.
const TUsbId kInstrument{0x1234, 0x5678};
const TUsbId kOtherInstrument{0x1234, 0x5679};

// Only the candidate (vendor, product, path) is set here; cases then turn on failures, packets or
// a simulator by changing fields of the returned copy before it goes into the back-end.
TFakeUsbDeviceScript Device(TUsbId id, const char* path) {
    TFakeUsbDeviceScript d;
    d.Candidate = {id.Vendor, id.Product, path};
    return d;
}

// A link on a fake back-end with the given devices, opened as _Connect opens it.
struct TUsbRig {
    // The link holds a copy of this pointer, so the test can still read backend->Record and change
    // the device scripts after the link has acted on them.
    std::shared_ptr<TFakeUsbBackend> backend = std::make_shared<TFakeUsbBackend>();
    std::unique_ptr<TUsb> link;

    // Each call builds a fresh link; the empty name given to Setup keeps Name null and takes the
    // speed given. The result is Open's, which the cases expect to match the link's Error (0, or 4
    // when no device was taken).
    int Open(std::vector<TUsbId> list = {kInstrument, kOtherInstrument}, int timeout = 800) {
        link = std::make_unique<TUsb>(backend, std::move(list));
        link->Setup("", 9600, timeout);
        return link->Open();
    }
    // at(0) throws when Devices is empty, so this is only called after a case has put at least one
    // device in.
    TFakeUsbDeviceScript& Only() { return backend->Devices.at(0); }
};

// Byte i is first + i, wrapped to 8 bits; Counting(6, 64) gives 64..69, so packets cut from
// consecutive ranges join into Counting of their total, e.g. Counting(64) and Counting(6, 64) make
// Counting(70).
TBytes Counting(size_t n, uint8_t first = 0) {
    TBytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(first + i);
    return b;
}

} // namespace

// Before Setup the link reports 256000 and 64-byte blocks. A non-empty name keeps 256000 ("USB"
// with 115200 still gives 256000), an empty one takes the speed given, and a null name takes the
// speed but keeps the earlier name.
TEST(TUsb, ConstructionAndSetup) {
    TUsb link(std::make_shared<TFakeUsbBackend>(), {kInstrument});
    EXPECT_EQ(link.Speed, 256000);
    EXPECT_EQ(link.Handle, nullptr);
    EXPECT_EQ(link.MaxBlock(), 64);
    EXPECT_EQ(link.Wake(), -1); // ready without a wake-up
    link.Setup("", 115200, 800);
    EXPECT_EQ(link.GetSpeed(), 115200);
    EXPECT_EQ(link.Name, nullptr);
    EXPECT_EQ(link.Timeout, 800);
    TUsb named(std::make_shared<TFakeUsbBackend>(), {kInstrument});
    named.Setup("USB", 115200, 900);
    EXPECT_EQ(named.GetSpeed(), 256000);
    EXPECT_STREQ(named.Name, "USB");
    EXPECT_EQ(named.Timeout, 900);
    named.Setup(nullptr, 57600, 800);
    EXPECT_EQ(named.GetSpeed(), 57600);
    EXPECT_STREQ(named.Name, "USB");
}

TEST(TUsb, TakesOnlyADeviceOfTheMatchList) {
    const TUsbId unlisted{0x0BDA, 0x8153};
    struct {
        const char* what;
        std::vector<TFakeUsbDeviceScript> devices;
        std::vector<TUsbId> list;
        int result;
        std::vector<std::string> opened;
        std::string taken;
    } cases[] = {
        {"no device", {}, {kInstrument}, 4, {}, ""},
        {"a listed device",
         {Device(kInstrument, "/dev/bus/usb/001/004")},
         {kInstrument},
         0,
         {"/dev/bus/usb/001/004"},
         "/dev/bus/usb/001/004"},
        {"an unlisted device first",
         {Device(unlisted, "/dev/bus/usb/001/002"), Device(kInstrument, "/dev/bus/usb/001/007")},
         {kInstrument},
         0,
         {"/dev/bus/usb/001/007"},
         "/dev/bus/usb/001/007"},
        {"unlisted devices only", {Device(unlisted, "/dev/bus/usb/001/002")}, {kInstrument}, 4, {}, ""},
        {"no list", {Device(kInstrument, "/dev/bus/usb/001/004")}, {}, 4, {}, ""},
        {"a listed device that cannot be claimed, then another",
         {[] {
              auto d = Device(kInstrument, "/dev/bus/usb/002/003");
              d.ClaimFails = true;
              return d;
          }(),
          Device(kOtherInstrument, "/dev/bus/usb/002/009")},
         {kInstrument, kOtherInstrument},
         0,
         {"/dev/bus/usb/002/003", "/dev/bus/usb/002/009"},
         "/dev/bus/usb/002/009"},
        {"a listed device that does not open, then another",
         {[] {
              auto d = Device(kInstrument, "/dev/bus/usb/003/003");
              d.OpenFails = true;
              return d;
          }(),
          Device(kInstrument, "/dev/bus/usb/003/005")},
         {kInstrument},
         0,
         {"/dev/bus/usb/003/003", "/dev/bus/usb/003/005"},
         "/dev/bus/usb/003/005"},
    };
    // UsbDevicePath is cleared before every case, so a path left by an earlier case cannot pass
    // for this one's; the cases that fail expect it to stay empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsbDevicePath.Set("");
        TUsbRig rig;
        rig.backend->Devices = c.devices;
        EXPECT_EQ(rig.Open(c.list), c.result);
        EXPECT_EQ(rig.link->Error, c.result);
        // A handle must exist exactly when Open returned 0; no device, only unlisted devices and
        // an empty list all give 4.
        EXPECT_EQ(rig.link->Handle != nullptr, c.result == 0);
        // Opened records every path the link tried, in order: unlisted devices never appear, and
        // in the failing cases the first listed path comes before the one finally taken.
        EXPECT_EQ(rig.backend->Record.Opened, c.opened);
        EXPECT_EQ(UsbDevicePath.Get(), c.taken);
        if (c.result == 0) {
            // Even when the first device's claim failed, only the path finally taken is expected
            // in Claimed.
            EXPECT_EQ(rig.backend->Record.Claimed, std::vector<std::string>{c.taken});
        }
    }
}

TEST(TUsb, ReadsWholePacketsAndLosesNoByte) {
    struct {
        const char* what;
        std::vector<TBytes> packets;
        std::vector<int> reads; // the counts asked, in order
        TBytes expected;        // every byte delivered, in order
    } cases[] = {
        {"11 bytes in one short packet", {Counting(11)}, {11}, Counting(11)},
        {"11 bytes as 5 and 6", {Counting(5), Counting(6, 5)}, {11}, Counting(11)},
        {"the first chunk of up to 64, 20 there", {Counting(20)}, {-64}, Counting(20)},
        {"70 bytes (64 + 6) read in pieces of 11",
         {Counting(64), Counting(6, 64)},
         {11, 11, 11, 11, 11, 11, 4},
         Counting(70)},
        {"a byte, then a block", {Counting(1), Counting(64, 1), Counting(3, 65)}, {1, 67}, Counting(68)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUsbRig rig;
        rig.backend->Devices = {Device(kInstrument, "/dev/bus/usb/001/004")};
        rig.Only().Packets.assign(c.packets.begin(), c.packets.end());
        ASSERT_EQ(rig.Open(), 0);
        TBytes delivered;
        // In the 70-byte case six reads of 11 take 66 bytes, crossing the 64-byte packet boundary,
        // and the last read of 4 ends at 70, so the rest of a packet must be kept for the reads
        // after it.
        for (size_t i = 0; i < c.reads.size(); ++i) {
            TBytes buffer(size_t(std::abs(c.reads[i])), 0xEE);
            int result = rig.link->Read(buffer.data(), c.reads[i]);
            // Complete (nonzero) for a positive count; the bytes of the first chunk for a negative one.
            EXPECT_NE(result, 0) << "read " << i;
            // A nonzero result for a positive count means the whole buffer was filled; for a
            // negative count only the first result bytes are data, and a negative result counts as
            // none.
            size_t got = c.reads[i] < 0 ? size_t(std::max(result, 0)) : buffer.size();
            delivered.insert(delivered.end(), buffer.begin(), buffer.begin() + long(got));
        }
        EXPECT_EQ(delivered, c.expected);
        // No transfer may deliver more than it asked for, which would lose the extra bytes.
        EXPECT_TRUE(rig.backend->Record.Overflows.empty());
        for (const TFakeUsbTransfer& t : rig.backend->Record.Transfers) {
            // Every transfer asks a multiple of 64, whole packets, and waits the link's 800 ms.
            EXPECT_EQ(t.Size % 64, 0u) << "a request of " << t.Size;
            EXPECT_EQ(t.TimeoutMs, 800);
        }
    }
}

TEST(TUsb, ReadsThatFail) {
    // Nothing comes: the transfer waits the link's time-out, never less than 600 ms.
    for (int timeout : {800, 300}) {
        TUsbRig rig;
        rig.backend->Devices = {Device(kInstrument, "/dev/bus/usb/001/004")};
        ASSERT_EQ(rig.Open({kInstrument}, timeout), 0);
        uint8_t b = 0;
        EXPECT_EQ(rig.link->Read(&b, 1), 0);
        EXPECT_EQ(rig.link->Read(&b, -1), 0);
        ASSERT_FALSE(rig.backend->Record.Transfers.empty());
        EXPECT_EQ(rig.backend->Record.Transfers.back().TimeoutMs, std::max(timeout, 600));
        // A read that only timed out leaves ReadError null, unlike the stalled endpoint below.
        EXPECT_EQ(rig.link->ReadError, nullptr); // a time-out is no failure of the device
    }

    // A stalled endpoint: 0, its name kept, and the next read works again.
    TUsbRig rig;
    rig.backend->Devices = {Device(kInstrument, "/dev/bus/usb/001/004")};
    // The failing read returns 0 and keeps the error's name; the following read gets the packet
    // 0x42 and clears ReadError again.
    rig.Only().FailIn = "LIBUSB_ERROR_PIPE";
    rig.Only().Packets = {{0x42}};
    ASSERT_EQ(rig.Open(), 0);
    uint8_t b = 0;
    EXPECT_EQ(rig.link->Read(&b, 1), 0);
    EXPECT_STREQ(rig.link->ReadError, "LIBUSB_ERROR_PIPE");
    EXPECT_NE(rig.link->Read(&b, 1), 0);
    EXPECT_EQ(b, 0x42);
    EXPECT_EQ(rig.link->ReadError, nullptr);
    // A zero count, INT_MIN and a null buffer each return 0.
    EXPECT_EQ(rig.link->Read(&b, 0), 0);
    EXPECT_EQ(rig.link->Read(&b, INT_MIN), 0);
    EXPECT_EQ(rig.link->Read(nullptr, 1), 0);

    // A link never opened has no handle; both directions return 0.
    TUsb closed(std::make_shared<TFakeUsbBackend>(), {kInstrument});
    EXPECT_EQ(closed.Read(&b, 1), 0);
    EXPECT_EQ(closed.Write(&b, 1), 0);
}

TEST(TUsb, WritesEveryByte) {
    TBytes data = Counting(10);
    TUsbRig zero;
    zero.backend->Devices = {Device(kInstrument, "/dev/bus/usb/001/004")};
    ASSERT_EQ(zero.Open(), 0);
    // A zero-length write returns 1 yet still makes one OUT transfer of size 0.
    EXPECT_EQ(zero.link->Write(data.data(), 0), 1);
    ASSERT_EQ(zero.backend->Record.Transfers.size(), 1u);
    EXPECT_FALSE(zero.backend->Record.Transfers[0].In);
    EXPECT_EQ(zero.backend->Record.Transfers[0].Size, 0u);

    struct {
        const char* what;
        // OutLimit caps the bytes taken per transfer, -1 meaning none: with 4, ten bytes go as 4,
        // 4 and 2, three transfers; with 0 the first transfer takes nothing and the write fails.
        long limit;
        const char* fail;
        int result;
        size_t transfers;
    } cases[] = {
        {"all at once", -1, nullptr, 1, 1},
        {"four bytes a transfer", 4, nullptr, 1, 3},
        {"nothing taken", 0, nullptr, 0, 1},
        {"a failed transfer", -1, "LIBUSB_ERROR_NO_DEVICE", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUsbRig rig;
        rig.backend->Devices = {Device(kInstrument, "/dev/bus/usb/001/004")};
        rig.Only().OutLimit = c.limit;
        rig.Only().FailOut = c.fail;
        ASSERT_EQ(rig.Open(), 0);
        EXPECT_EQ(rig.link->Write(data.data(), int(data.size())), c.result);
        EXPECT_EQ(rig.backend->Record.Transfers.size(), c.transfers);
        // Written is compared only when the write reported success.
        if (c.result) {
            EXPECT_EQ(rig.Only().Written, data);
        }
    }
}

TEST(TUsb, AWriteThatDidNotGoOutFailsTheLink) {
    // The device took nothing within the transfer's time-out: the link is failed, and the answer
    // that waits on the device is not taken for the answer to what never went out.
    for (const char* fail : {static_cast<const char*>(nullptr), "LIBUSB_ERROR_TIMEOUT"}) {
        TUsbRig rig;
        rig.backend->Devices = {Device(kInstrument, "/dev/bus/usb/001/004")};
        // Without a failure name the device takes nothing (limit 0); with one, the transfer fails
        // by that name.
        rig.Only().OutLimit = fail ? -1 : 0;
        rig.Only().FailOut = fail;
        rig.Only().Packets = {{0x42}, {0x43}};
        ASSERT_EQ(rig.Open(), 0);
        uint8_t b = 0x80;
        EXPECT_EQ(rig.link->Write(&b, 1), 0);
        // The limit is lifted so a later write could go out; it still fails, so the failure is the
        // link's own state.
        rig.Only().OutLimit = -1;
        EXPECT_EQ(rig.link->Read(&b, 1), 0);
        EXPECT_EQ(rig.link->Read(&b, -1), 0);
        EXPECT_EQ(rig.link->Write(&b, 1), 0);
        // Neither read stored into b, so the waiting 0x42 was never delivered as an answer.
        EXPECT_EQ(b, 0x80);
    }
}

TEST(TUsb, IdentifiesTheSimulator) {
    TScopedTimeZone zone("UTC");
    // The record reaches the link whole, as 5 then 6 bytes, or in 3-byte pieces.
    for (std::vector<size_t> chunks : {std::vector<size_t>{}, std::vector<size_t>{5, 6}, std::vector<size_t>{3}}) {
        SCOPED_TRACE(chunks.size());
        TSimConfig config;
        config.Faults.ChunkSizes = chunks;
        TUsbRig rig;
        rig.backend->Devices = {Device(kInstrument, "/dev/bus/usb/001/004")};
        rig.Only().Sim = std::make_shared<TSimUsbDevice>(config);
        ASSERT_EQ(rig.Open(), 0);
        TQZVDevInfo info = MarkedRecord();
        EXPECT_EQ(LinkGetDevInfo(rig.link.get(), &info), 0);
        EXPECT_TRUE(IsSimulatorRecord(info));
        // No wake-up: the identification starts with its first command.
        EXPECT_EQ(rig.Only().Sim->Instrument.Log(), (TBytes{0x80, 0x08, 0x50}));
        EXPECT_TRUE(rig.backend->Record.Overflows.empty());
    }
}

TEST(UsbMatchList, ReadsVendorProductPairs) {
    struct {
        const char* text;
        bool ok;
        TUsbId id;
    } ids[] = {
        {"1234:5678", true, {0x1234, 0x5678}},
        {"0x04b4:0x1004", true, {0x04B4, 0x1004}},
        {" abcd : EF01 ", true, {0xABCD, 0xEF01}},
        {"1:2", true, {1, 2}},
        {"12345:1", false, {}},
        {"1234", false, {}},
        {"12g4:0001", false, {}},
        {":1", false, {}},
    };
    // Ids are hex with an optional 0x, blanks around each part allowed, at most four digits a
    // part; a missing colon or part, a fifth digit or a non-hex digit fail.
    for (const auto& c : ids) {
        TUsbId id;
        EXPECT_EQ(ParseUsbId(c.text, id), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(id == c.id) << c.text;
        }
    }
    std::string dir = ScratchDir("usbmatch");
    // Only lines under [devices] count: the comment, the id under [other], the 12345 entry and the
    // empty value are skipped, while a CRLF ending and a line without a key are accepted.
    ASSERT_TRUE(WriteFileText(dir + "/usb.ini", "[other]\nx=1111:2222\n[devices]\n; a comment 3333:4444\n"
                                                "otdr=1234:5678\r\n0x04b4:0x1004\nbroken=12345:1\nempty=\n"));
    std::vector<TUsbId> list = ReadUsbMatchList(dir + "/usb.ini");
    EXPECT_EQ(list, (std::vector<TUsbId>{{0x1234, 0x5678}, {0x04B4, 0x1004}}));
    // A missing file gives an empty list, not a failure.
    EXPECT_TRUE(ReadUsbMatchList(dir + "/missing.ini").empty());
    // The shipped list names no device: every one must be added by the user.
    EXPECT_TRUE(ReadUsbMatchList(TestBinDir() + "/usb.ini").empty());
}

TEST(LibusbBackend, ListsTheBusAndOpensNoStranger) {
    // Whatever this machine has on its bus: listing opens nothing, and a device that is not there
    // does not open.
    std::unique_ptr<TUsbBackend> usb = MakeLibusbBackend();
    // rfind from position 0 returns 0 only when the path begins with the prefix.
    for (const TUsbCandidate& c : usb->List()) EXPECT_EQ(c.Path.rfind("/dev/bus/usb/", 0), 0u) << c.Path;
    // A path that no device has must not open; null is expected.
    EXPECT_EQ(usb->Open({0x1234, 0x5678, "/dev/bus/usb/999/999"}), nullptr);
}

TEST(Kalousb, ConnectWithoutADeviceOfTheList) {
    // No match list beside the test program: no device is the instrument.
    TLinkDriver driver;
    ASSERT_TRUE(driver.Load(DriverPath("kalousb"))) << driver.Library.LastError();
    TPort* raw = nullptr;
    // The same 4 as when no listed device is found, and the link is still handed out for the
    // program to delete.
    EXPECT_EQ(driver.Connect(&raw, "", 9600, 800), 4);
    TOwnedLink link(raw);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Error, 4);
    // The speed given is taken because the name is empty, as in ConstructionAndSetup.
    EXPECT_EQ(link->GetSpeed(), 9600); // an empty name: the speed given replaces 256000
    EXPECT_EQ(link->MaxBlock(), 64);
}
