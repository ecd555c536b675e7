// The serial COM link: TCom on a recording fake port (the deadlines it computes, the modem lines
// of the wake-up, the port's failures), on a real pseudo-terminal (raw transfer, the exclusive
// open, a hang-up, a stalled write), and kalocom.so loaded by name identifying the simulator on
// a pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "libs/links/kalocom/ComLink.h"
#include "libs/links/kalocom/TermiosPort.h"
#include "links/FakeSerialPort.h"
#include "links/LinkDriver.h"
#include "sim/SimPtyServer.h"

namespace {

using TEvent = TFakeSerialScript::TEvent;

// A link on a fake port, set up as the driver's _Connect sets it up.
struct TFakeCom {
    std::shared_ptr<TFakeSerialScript> script = std::make_shared<TFakeSerialScript>();
    TCom link{std::make_unique<TFakeSerialPort>(script)};

    int Open(const char* name = "COM1", int speed = 9600, int timeout = 800) {
        link.Setup(name, speed, timeout);
        return link.Open();
    }
    // The events after the ones so far.
    size_t Mark() const { return script->Events.size(); }
    std::vector<TEvent> Since(size_t mark) const { return {script->Events.begin() + long(mark), script->Events.end()}; }
};

bool IsRead(const TEvent& e, size_t size, int interval, int total) {
    return e.Kind == TEvent::Read && e.Size == size && e.IntervalMs == interval && e.TotalMs == total;
}

// Test command 0xE5: six argument bytes, answered with the same six.
void AddEcho(TSimInstrument& s, int) {
    s.AddCommand(0xE5, {.Name = "echo",
                        .ArgLength = TSimCommand::Fixed(6),
                        .Handler = [](TSimInstrument&, std::span<const uint8_t> a) {
                            return TSimAnswer({a.begin(), a.end()});
                        }});
}

} // namespace

TEST(TCom, ConstructionAndPortNames) {
    TFakeCom c;
    EXPECT_EQ(c.link.Handle, TCom::kNoHandle);
    EXPECT_EQ(c.link.SettleDelay, 800);
    EXPECT_EQ(c.link.BeepOnWake, 400);
    EXPECT_EQ(c.link.Speed, 9600);
    EXPECT_EQ(c.link.MaxBlock(), 0);
    struct {
        const char* name;
        const char* path;
    } names[] = {{"COM1", "/dev/ttyS0"}, {"COM4", "/dev/ttyS3"}, {"com2", "/dev/ttyS1"},
                 {"COM5", "COM5"},       {"COM10", "COM10"},     {"/dev/ttyUSB0", "/dev/ttyUSB0"}};
    for (const auto& n : names) EXPECT_EQ(TCom::DevicePath(n.name), n.path) << n.name;
}

TEST(TCom, OpenStepsAndTheirErrors) {
    struct {
        const char* what;
        const char* name;
        std::function<void(TFakeSerialScript&)> fault;
        int result;
        bool opened; // the port was asked to open
    } cases[] = {
        {"no name", nullptr, [](TFakeSerialScript&) {}, 4, false},
        {"an empty name", "", [](TFakeSerialScript&) {}, 4, false},
        {"the port does not open", "COM1", [](TFakeSerialScript& s) { s.OpenFails = true; }, 1, true},
        {"its settings cannot be read", "COM1", [](TFakeSerialScript& s) { s.ReadSettingsFails = true; }, 2, true},
        {"its settings cannot be written", "COM1", [](TFakeSerialScript& s) { s.WriteSettingsFails = true; }, 3, true},
        {"RTS cannot be lowered", "COM1", [](TFakeSerialScript& s) { s.ModemFailsFrom = 0; }, 3, true},
        {"a good port", "COM3", [](TFakeSerialScript&) {}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeCom com;
        c.fault(*com.script);
        EXPECT_EQ(com.Open(c.name, 19200, 800), c.result);
        EXPECT_EQ(com.link.Error, c.result);
        EXPECT_EQ(com.script->Of(TEvent::Open).size(), c.opened ? 1u : 0u);
        EXPECT_EQ(com.link.Handle == TCom::kInvalidHandle, c.result == 1);
    }

    // A good open: the time-outs from Timeout, the settings as read with 8N1 at Speed and RTS off.
    TFakeCom com;
    ASSERT_EQ(com.Open("COM3", 19200, 800), 0);
    EXPECT_EQ(com.script->Of(TEvent::Open)[0].Path, "/dev/ttyS2");
    EXPECT_GE(com.link.Handle, 0);
    const TComTimeouts& t = com.link.Timeouts;
    EXPECT_EQ(t.ReadIntervalTimeout, 800);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 800);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 800);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 0);
    TLineSettings written = com.script->Of(TEvent::WriteSettings).at(0).Settings;
    EXPECT_EQ(written.BaudRate, 19200);
    EXPECT_EQ(written.ByteSize, 8);
    EXPECT_EQ(written.Parity, TLineSettings::NoParity);
    EXPECT_EQ(written.StopBits, TLineSettings::OneStopBit);
    std::vector<TEvent> lines = com.script->Of(TEvent::ModemLines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].Rts);
    EXPECT_TRUE(lines[0].Dtr); // DTR stays as it was read
}

TEST(TCom, ReadsWithTheDeadlinesOfThePortTimeouts) {
    struct {
        const char* what;
        std::vector<uint8_t> waiting;
        int count;
        bool endless;
        int result;
        std::vector<std::vector<int>> reads; // size, interval, total of each port read
    } cases[] = {
        {"one byte waiting", {0x42}, 1, false, 2, {{1, 800, 1600}}},
        {"one byte, nothing waiting", {}, 1, false, 0, {{1, 800, 1600}}},
        {"two bytes in one read", {1, 2}, 2, false, 3, {{2, 800, 2400}}},
        {"eleven: the first alone, then ten",
         std::vector<uint8_t>(11, 7),
         11,
         false,
         11,
         {{1, 800, 1600}, {10, 800, 8800}}},
        {"eleven with only five there",
         std::vector<uint8_t>(5, 7),
         11,
         false,
         0,
         {{1, 800, 1600}, {10, 800, 8800}, {1, 800, 1600}}},
        {"first chunk of up to 64, 20 there", std::vector<uint8_t>(20, 9), -64, false, 20, {{64, 800, 52000}}},
        {"nothing asked", {1}, 0, false, 0, {}},
        {"INT_MIN", {1}, INT_MIN, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeCom com;
        ASSERT_EQ(com.Open(), 0);
        com.script->Input.assign(c.waiting.begin(), c.waiting.end());
        com.script->Endless = c.endless;
        size_t mark = com.Mark();
        std::vector<uint8_t> buffer(64, 0xEE);
        EXPECT_EQ(com.link.Read(buffer.data(), c.count), c.result);
        std::vector<TEvent> reads = com.Since(mark);
        ASSERT_EQ(reads.size(), c.reads.size());
        for (size_t i = 0; i < reads.size(); ++i)
            EXPECT_TRUE(IsRead(reads[i], size_t(c.reads[i][0]), c.reads[i][1], c.reads[i][2])) << "read " << i;
        if (c.result > 0) {
            size_t n = c.count < 0 ? size_t(c.result) : size_t(c.count);
            EXPECT_TRUE(std::equal(c.waiting.begin(), c.waiting.begin() + long(n), buffer.begin()));
        }
    }

    // A user that lowers Timeout after the open (a read that must not wait long) gets reads of
    // that time-out; a raised one does not lengthen them past the open's.
    for (const auto& [timeout, interval] : {std::pair{50, 50}, std::pair{5000, 800}}) {
        SCOPED_TRACE(timeout);
        TFakeCom com;
        ASSERT_EQ(com.Open(), 0);
        com.link.Timeout = timeout;
        size_t mark = com.Mark();
        uint8_t b = 0;
        EXPECT_EQ(com.link.Read(&b, -1), 0);
        std::vector<TEvent> reads = com.Since(mark);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_TRUE(IsRead(reads[0], 1, interval, 2 * interval));
        EXPECT_EQ(com.link.Timeouts.ReadIntervalTimeout, 800);
    }

    // A port that fails (hung up) ends the read with 0.
    TFakeCom gone;
    ASSERT_EQ(gone.Open(), 0);
    gone.script->ReadFails = true;
    uint8_t b = 0;
    EXPECT_EQ(gone.link.Read(&b, 1), 0);
    EXPECT_EQ(gone.link.Read(&b, -8), 0);
}

TEST(TCom, WritesEveryByteOrFails) {
    std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    TFakeCom zero;
    ASSERT_EQ(zero.Open(), 0);
    size_t mark = zero.Mark();
    EXPECT_EQ(zero.link.Write(data.data(), 0), 1);
    std::vector<TEvent> calls = zero.Since(mark);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Kind, TEvent::Write);
    EXPECT_EQ(calls[0].Size, 0u);

    // A port that takes three bytes a call gets them all, in order.
    TFakeCom partial;
    ASSERT_EQ(partial.Open(), 0);
    partial.script->WriteLimit = 3;
    EXPECT_EQ(partial.link.Write(data.data(), int(data.size())), 1);
    EXPECT_EQ(partial.script->Written, data);
    EXPECT_EQ(partial.script->Of(TEvent::Write).size(), 4u);

    // A port that takes nothing for its stall time fails the write.
    TFakeCom stalled;
    ASSERT_EQ(stalled.Open(), 0);
    stalled.script->WriteLimit = 0;
    EXPECT_EQ(stalled.link.Write(data.data(), int(data.size())), 0);

    TFakeCom closed;
    EXPECT_EQ(closed.link.Write(data.data(), 3), 0); // never opened
    EXPECT_EQ(closed.script->Of(TEvent::Write).size(), 0u);
}

TEST(TCom, WakeDrainsThenPulsesRts) {
    TFakeCom com;
    ASSERT_EQ(com.Open(), 0);
    com.script->Input = {1, 2, 3, 4, 5};
    size_t mark = com.Mark();
    EXPECT_EQ(com.link.Wake(), 1);
    EXPECT_EQ(com.link.Error, 0);
    std::vector<TEvent> e = com.Since(mark);
    // Five bytes drained one by one, the empty read that ends the drain, then the pulse.
    ASSERT_EQ(e.size(), 6u + 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(IsRead(e[i], 1, 800, 1600)) << i;
        EXPECT_EQ(e[i].Result, i < 5 ? 1 : 0) << i;
    }
    EXPECT_EQ(e[6].Kind, TEvent::ModemLines);
    EXPECT_TRUE(e[6].Rts);
    EXPECT_FALSE(e[6].Dtr);
    EXPECT_EQ(e[7].Kind, TEvent::Sleep);
    EXPECT_EQ(e[7].Ms, 300);
    EXPECT_EQ(e[8].Kind, TEvent::ModemLines);
    EXPECT_FALSE(e[8].Rts);
    EXPECT_FALSE(e[8].Dtr);
    EXPECT_EQ(e[9].Kind, TEvent::Sleep);
    EXPECT_EQ(e[9].Ms, 800);
    EXPECT_TRUE(IsRead(e[10], 1, 800, 1600));
    EXPECT_EQ(e[11].Kind, TEvent::Beep);
}

TEST(TCom, WakeBoundsTheDrainAndReportsAFailedPulse) {
    // A source that never pauses: the drain stops at its bound and the pulse follows.
    TFakeCom streaming;
    ASSERT_EQ(streaming.Open(), 0);
    streaming.script->Endless = true;
    size_t mark = streaming.Mark();
    EXPECT_EQ(streaming.link.Wake(), 1);
    std::vector<TEvent> e = streaming.Since(mark);
    size_t drained = 0;
    while (drained < e.size() && e[drained].Kind == TEvent::Read) ++drained;
    EXPECT_LE(drained, TCom::kDrainLimit);
    ASSERT_LT(drained, e.size());
    EXPECT_EQ(e[drained].Kind, TEvent::ModemLines);
    EXPECT_EQ(streaming.script->Of(TEvent::Beep).size(), 1u);

    // RTS that cannot be lowered after the pulse: Error 3, no settle, no beep.
    TFakeCom failing;
    ASSERT_EQ(failing.Open(), 0);
    failing.script->ModemFailsFrom = 2; // Open's call and the raising pass
    EXPECT_EQ(failing.link.Wake(), 0);
    EXPECT_EQ(failing.link.Error, 3);
    EXPECT_EQ(failing.script->Of(TEvent::Beep).size(), 0u);
    EXPECT_EQ(failing.script->Of(TEvent::Sleep).size(), 1u);

    // No beep when it is switched off.
    TFakeCom quiet;
    ASSERT_EQ(quiet.Open(), 0);
    quiet.link.BeepOnWake = 0;
    EXPECT_EQ(quiet.link.Wake(), 1);
    EXPECT_EQ(quiet.script->Of(TEvent::Beep).size(), 0u);

    TFakeCom delay;
    delay.link.Delay(250);
    EXPECT_EQ(delay.script->Events.back().Ms, 250);
}

TEST(TComPty, RawTransferOfEveryByte) {
    TSimPtyServer sim({}, AddEcho);
    ASSERT_TRUE(sim.Start());
    // A new terminal edits lines, echoes and takes XON/XOFF: what a port left by another program
    // may show.
    termios before{};
    ASSERT_TRUE(sim.SlaveSettings(before));
    ASSERT_TRUE(before.c_lflag & ICANON);

    TCom link;
    link.Setup(sim.SlavePath().c_str(), 115200, 200);
    ASSERT_EQ(link.Open(), 0) << sim.SlavePath();
    termios t{};
    ASSERT_TRUE(sim.SlaveSettings(t));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B115200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);

    // Bytes that line editing, flow control or CR/LF translation would take or change.
    const std::vector<uint8_t> bytes = {0x00, 0x0D, 0x11, 0x13, 0xFF, 0x7F};
    std::vector<uint8_t> command = {0xE5};
    command.insert(command.end(), bytes.begin(), bytes.end());
    ASSERT_EQ(link.Write(command.data(), int(command.size())), 1);
    std::vector<uint8_t> answer(bytes.size());
    ASSERT_NE(link.Read(answer.data(), int(answer.size())), 0);
    EXPECT_EQ(answer, bytes);
    ASSERT_TRUE(sim.WaitForLog(0, command.size(), 5000));
    EXPECT_EQ(sim.Log(0), command);

    // A pseudo-terminal has no RTS: the wake-up still runs, its pulse reaches nobody.
    EXPECT_EQ(link.Wake(), 1);
}

TEST(TComPty, PortsThatCannotBeHad) {
    TSimPtyServer sim;
    ASSERT_TRUE(sim.Start());
    struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"a missing device", "/dev/no-such-serial-port"},
        {"a folder", "/dev"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCom link;
        link.Setup(c.name.c_str(), 9600, 800);
        EXPECT_NE(link.Open(), 0);
        EXPECT_EQ(link.Error, 1);
    }
    // A port that is not a terminal opens but its settings cannot be read.
    TCom file;
    file.Setup("/dev/null", 9600, 800);
    EXPECT_EQ(file.Open(), 2);

    // The slave held by one link is refused to a second, also for root; free again once closed.
    auto first = std::make_unique<TCom>();
    first->Setup(sim.SlavePath().c_str(), 9600, 800);
    ASSERT_EQ(first->Open(), 0);
    TCom second;
    second.Setup(sim.SlavePath().c_str(), 9600, 800);
    EXPECT_EQ(second.Open(), 1);
    first.reset();
    TCom third;
    third.Setup(sim.SlavePath().c_str(), 9600, 800);
    EXPECT_EQ(third.Open(), 0);
}

TEST(TComPty, SpeedsWithAndWithoutATermiosName) {
    TSimPtyServer sim;
    ASSERT_TRUE(sim.Start());
    for (int32_t baud : {9600, 57600, 921600, 250000, 256000}) {
        SCOPED_TRACE(baud);
        TTermiosPort port;
        ASSERT_GE(port.Open(sim.SlavePath()), 0);
        TLineSettings s;
        ASSERT_TRUE(port.ReadSettings(s));
        EXPECT_TRUE(port.NoModemLines());
        s.BaudRate = baud;
        ASSERT_TRUE(port.WriteSettings(s));
        TLineSettings back;
        ASSERT_TRUE(port.ReadSettings(back));
        EXPECT_EQ(back.BaudRate, baud);
        EXPECT_EQ(back.ByteSize, 8);
        EXPECT_TRUE(port.SetModemLines(true, false)); // no lines: taken as done
    }
}

TEST(TComPty, HangUpEndsTheReadAtOnce) {
    auto sim = std::make_unique<TSimPtyServer>();
    ASSERT_TRUE(sim->Start());
    TCom link;
    // A read of one byte would wait 2 x 1000 s for nothing; the hang-up must end it first (a hang
    // here ends with the test's time-out).
    link.Setup(sim->SlavePath().c_str(), 9600, 1000000);
    ASSERT_EQ(link.Open(), 0);
    sim.reset(); // the other side of the line is gone
    uint8_t b = 0;
    EXPECT_EQ(link.Read(&b, 1), 0);
    EXPECT_EQ(link.Read(&b, -16), 0);
    EXPECT_EQ(link.Write(&b, 1), 0);
}

// A pseudo-terminal whose other side the test holds: the master's descriptor and the slave's
// path, the serial port's name.
struct TPtyLine {
    int master = -1;
    char name[128] = {};
    TPtyLine() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 &&
            (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0)) {
            ::close(master);
            master = -1;
        }
    }
    ~TPtyLine() {
        if (master >= 0) ::close(master);
    }
    // The link on the line at the speed, its writes stalling after 200 ms; true when it opened.
    bool Open(TCom& link, int speed) {
        link.WriteStallMs = 200;
        link.Setup(name, speed, 300);
        return master >= 0 && link.Open() == 0;
    }
};

TEST(TComPty, AStalledWriteFailsTheLink) {
    // Nobody reads the other side: its buffer fills, then nothing moves. The write fails once
    // nothing moved for the stall time, and the link with it: what the instrument sent is not
    // read any more, and the wake-up fails.
    TPtyLine line;
    TCom link;
    ASSERT_TRUE(line.Open(link, 9600));
    ASSERT_EQ(::write(line.master, "\x06", 1), 1);
    std::vector<uint8_t> block(1 << 20, 0x5A);
    EXPECT_EQ(link.Write(block.data(), int(block.size())), 0);
    uint8_t b = 0;
    EXPECT_EQ(link.Read(&b, 1), 0);
    EXPECT_EQ(link.Read(&b, -1), 0);
    EXPECT_EQ(link.Write(&b, 1), 0);
    EXPECT_EQ(link.Wake(), 0);
}

TEST(TComPty, AWriteThatTricklesEndsAtItsDeadline) {
    // The other side takes a few bytes now and then, so the write never stalls: it still ends
    // once the time its bytes take on the line (and the stall time) has passed, not when the
    // reader stops (15 s).
    TPtyLine line;
    TCom link;
    ASSERT_TRUE(line.Open(link, 4000000));
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        uint8_t sip[1024];
        while (!done && std::chrono::steady_clock::now() < until) {
            pollfd p{line.master, POLLIN, 0};
            if (::poll(&p, 1, 50) == 1 && (p.revents & POLLIN)) (void)!::read(line.master, sip, sizeof sip);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> block(1 << 20, 0x5A);
    EXPECT_EQ(link.Write(block.data(), int(block.size())), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    done = true;
    reader.join();
}

TEST(Kalocom, IdentifiesTheInstrumentOnAPseudoTerminal) {
    TScopedTimeZone zone("UTC");
    TSimPtyServer sim;
    ASSERT_TRUE(sim.Start());
    TLinkDriver driver;
    ASSERT_TRUE(driver.Load(DriverPath("kalocom"))) << driver.Library.LastError();
    TPort* raw = nullptr;
    EXPECT_EQ(driver.Connect(&raw, sim.SlavePath().c_str(), 115200, 100), 0);
    TOwnedLink link(raw);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->IsUsable());
    TQZVDevInfo info = MarkedRecord();
    EXPECT_EQ(driver.GetDevInfo(link.get(), &info), 0);
    EXPECT_TRUE(IsSimulatorRecord(info));
    EXPECT_EQ(sim.Log(0), (std::vector<uint8_t>{0x80, 0x08, 0x50}));

    // No name: 4, and the link is handed over all the same.
    TPort* none = nullptr;
    EXPECT_EQ(driver.Connect(&none, nullptr, 9600, 800), 4);
    EXPECT_NE(none, nullptr);
    delete none;
}
