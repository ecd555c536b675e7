// The instsim command line.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sim/SimOptions.h"

// Most valued options plus --verbose and --measure in a single call, mixing decimal and 0x
// numbers, then every resulting field is checked.
TEST(SimOptions, TakesIdentityAndFaults) {
    TSimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions({"--tcp",
                                 "20000",
                                 "--model",
                                 "611",
                                 "--serial",
                                 "0x2A",
                                 "--ready",
                                 "3",
                                 "--version",
                                 "9",
                                 "--timebase",
                                 "40,10000",
                                 "--month",
                                 "13",
                                 "--day",
                                 "15",
                                 "--info-addr",
                                 "0x0240",
                                 "--silent-connections",
                                 "2",
                                 "--silent-wakes",
                                 "1",
                                 "--wake-reply",
                                 "0x15",
                                 "--limit",
                                 "0x50,10",
                                 "--close-after",
                                 "8",
                                 "--chunks",
                                 "1,10",
                                 "--chunk-pause",
                                 "50",
                                 "--corrupt",
                                 "0x50,3",
                                 "--slow-read",
                                 "4096,5",
                                 "--verbose",
                                 "--measure",
                                 "--bad-checksum",
                                 "3,5",
                                 "--short-download",
                                 "7,100",
                                 "--drop-download",
                                 "9"},
                                o, error))
        << error;
    EXPECT_EQ(o.Transport, TSimTransport::Tcp);
    EXPECT_EQ(o.TcpPort, 20000);
    EXPECT_TRUE(o.Verbose);
    EXPECT_TRUE(o.Measure);
    const TSimIdentity& id = o.Config.Identity;
    EXPECT_EQ(id.Model, 611);
    // "0x2A" is read as hexadecimal through strtol's base 0.
    EXPECT_EQ(id.Serial, 42);
    EXPECT_EQ(id.Ready, 3);
    EXPECT_EQ(id.Version, 9);
    EXPECT_EQ(id.TimeBaseWhole, 40);
    EXPECT_EQ(id.TimeBaseFraction, 10000);
    // The month is only bounded to a byte; 13 is accepted.
    EXPECT_EQ(id.Month, 13);
    EXPECT_EQ(id.Day, 15);
    // The 16-bit address 0x0240 is split into its high and low bytes.
    EXPECT_EQ(id.InfoAddrHi, 0x02);
    EXPECT_EQ(id.InfoAddrLo, 0x40);
    const TSimFaults& f = o.Config.Faults;
    EXPECT_EQ(f.SilentConnections, 2);
    EXPECT_EQ(f.SilentWakes, 1);
    EXPECT_EQ(f.WakeReply, 0x15);
    EXPECT_EQ(f.AnswerLimit.at(0x50), 10u);
    EXPECT_EQ(f.CloseAfter, uint8_t(8));
    EXPECT_EQ(f.ChunkSizes, (std::vector<size_t>{1, 10}));
    EXPECT_EQ(f.ChunkPauseMs, 50);
    EXPECT_EQ(f.CorruptOpcode, uint8_t(0x50));
    EXPECT_EQ(f.CorruptIndex, 3u);
    // --corrupt was given without a mask, so the default stays.
    EXPECT_EQ(f.CorruptMask, 0xFF);
    EXPECT_EQ(f.SlowReadBytes, 4096u);
    EXPECT_EQ(f.SlowReadPauseMs, 5);
    EXPECT_EQ(o.MeasureFaults.WrongChecksumBlocks, (std::set<int>{3, 5}));
    // --short-download yields a set holding only its one block.
    EXPECT_EQ(o.MeasureFaults.ShortBlocks, (std::set<int>{7}));
    EXPECT_EQ(o.MeasureFaults.ShortBytes, 100u);
    EXPECT_EQ(o.MeasureFaults.DropAt, 9);
}

TEST(SimOptions, TakesTheTransportAndTheDeviceServerKnobs) {
    TSimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions({"--rfc2217", "2217", "--no-control-answer", "--negotiate", "--notify", "--split-iac"},
                                o, error))
        << error;
    EXPECT_EQ(o.Transport, TSimTransport::Rfc2217);
    EXPECT_EQ(o.TcpPort, 2217);
    EXPECT_FALSE(o.DeviceServer.AnswerControl);
    EXPECT_TRUE(o.DeviceServer.NegotiateAtConnect);
    EXPECT_TRUE(o.DeviceServer.NotifyInData);
    EXPECT_TRUE(o.DeviceServer.SplitIac);

    // Fresh options, so nothing set by the first parse carries over; --pty takes no value, so
    // --model follows it directly.
    TSimOptions p;
    ASSERT_TRUE(ParseSimOptions({"--pty", "--model", "7"}, p, error)) << error;
    EXPECT_EQ(p.Transport, TSimTransport::Pty);
    EXPECT_EQ(p.Config.Identity.Model, 7);
}

// Each case runs on fresh options and compares the exact message, so any change to the wording of
// an error must be made here too.
TEST(SimOptions, RefusesWhatItDoesNotTake) {
    // Covers no transport, two transports, a port past 65535, a value missing at the end, trailing
    // text, an empty list piece, too few values, a zero chunk size, an opcode past a byte, a
    // negative serial, a short list and an unknown option.
    struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "one of --tcp PORT, --rfc2217 PORT or --pty is required"},
        {{"--tcp", "0", "--pty"}, "one of --tcp PORT, --rfc2217 PORT or --pty is required"},
        {{"--rfc2217", "0", "--tcp", "0"}, "one of --tcp PORT, --rfc2217 PORT or --pty is required"},
        {{"--tcp", "65536"}, "bad value for --tcp: 65536"},
        {{"--tcp", "0", "--model"}, "missing value for --model"},
        {{"--tcp", "0", "--model", "12x"}, "bad value for --model: 12x"},
        {{"--tcp", "0", "--ready", "256"}, "bad value for --ready: 256"},
        {{"--tcp", "0", "--limit", "0x50"}, "bad value for --limit: 0x50"},
        {{"--tcp", "0", "--chunks", "1,,2"}, "bad value for --chunks: 1,,2"},
        {{"--tcp", "0", "--chunks", "0"}, "bad value for --chunks: 0"},
        {{"--tcp", "0", "--corrupt", "0x150,1"}, "bad value for --corrupt: 0x150,1"},
        {{"--tcp", "0", "--timebase", "256,1"}, "bad value for --timebase: 256,1"},
        {{"--tcp", "0", "--serial", "-1"}, "bad value for --serial: -1"},
        {{"--tcp", "0", "--short-download", "7"}, "bad value for --short-download: 7"},
        {{"--tcp", "0", "--colour", "red"}, "unknown option: --colour"},
    };
    for (const auto& c : cases) {
        TSimOptions o;
        std::string error;
        EXPECT_FALSE(ParseSimOptions(c.args, o, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(SimOptions, TakesAFibreDescription) {
    TSimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions({"--tcp", "0", "--measure"}, o, error)) << error;
    // Without --fibre the options hold the default test fibre, whose end lies at 20 km.
    EXPECT_EQ(o.Fibre.EndKm, 20.0) << "the test fibre by default";
    // Parsed into the same options as the first call; --fibre replaces that fibre with the keys
    // given here.
    ASSERT_TRUE(
        ParseSimOptions({"--tcp", "0", "--measure", "--fibre", "att=0.35 event=2,0.2 end=9,-20 noise=none"}, o, error))
        << error;
    EXPECT_EQ(o.Fibre.Attenuation, 0.35);
    ASSERT_EQ(o.Fibre.Events.size(), 1u);
    EXPECT_EQ(o.Fibre.Events[0].Km, 2.0);
    EXPECT_EQ(o.Fibre.EndKm, 9.0);
    EXPECT_EQ(o.Fibre.EndReflectance, -20.0);
    EXPECT_FALSE(o.Fibre.Noise);

    // The message joins the generic bad-value text with the fibre parser's own reason.
    EXPECT_FALSE(ParseSimOptions({"--tcp", "0", "--fibre", "att=x"}, o, error));
    EXPECT_NE(error.find("bad value for --fibre"), std::string::npos) << error;
    EXPECT_NE(error.find("bad number in att=x"), std::string::npos) << error;
    // A file that cannot be opened is refused; its message is not checked.
    EXPECT_FALSE(ParseSimOptions({"--tcp", "0", "--fibre-file", "/nonexistent/fibre.txt"}, o, error));
}
