// The signal-processor access on the wire: the bytes each operation sends and how it reads the
// answers, against a link that records and answers from a script.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "korvane/RecordingLink.h"
#include "libs/korvane/DeviceDSP.h"
#include "libs/korvane/SM24.h"
#include "support/TestData.h"

namespace {

using TBytes = std::vector<uint8_t>;

// The identification record's answer for a model, low byte first.
TBytes Record(uint16_t model, uint16_t serial = 300, uint8_t infoHi = 2, uint8_t infoLo = 0x40) {
    // Eleven bytes: model and serial low byte first, six fixed bytes, then the information address
    // high and low; model 600 starts 0x58, 0x02.
    return {uint8_t(model), uint8_t(model >> 8), uint8_t(serial), uint8_t(serial >> 8), 40, 0x10, 0x27, 13, 15, infoHi,
            infoLo};
}

// A device attached to the link with a record of the given start-program version.
void Attach(TDeviceDSP& dsp, TRecordingLink& link, uint8_t version = 107) {
    // The record is a default one with only Version set, and the attach must return 0; the ASSERT
    // leaves only this helper, not the calling test.
    TQZVDevInfo info;
    info.Version = version;
    ASSERT_EQ(dsp.AttachDevice(&info, &link), 0);
}

std::string WriteProgram(const std::string& name, const std::string& text) {
    // The same name writes over the file, so each case in a loop gets its own text at the same
    // path.
    const std::string path = ScratchDir("dsp") + "/" + name;
    WriteFileText(path, text);
    return path;
}

// Program words as a block read answers them: each word low byte first.
TBytes WireWords(const std::string& text, size_t words) {
    TBytes out;
    for (size_t w = 0; w < words; ++w) {
        uint8_t b[3] = {};
        for (size_t k = 0; k < 3; ++k) b[k] = 3 * w + k < text.size() ? uint8_t(text[3 * w + k]) : 0;
        // The first character of a word becomes its last byte: "MFI" goes out as 'I', 'F', 'M'.
        out.insert(out.end(), {b[2], b[1], b[0]});
    }
    return out;
}

// count sections of words words each, every one at address 0.
std::string ManySections(int count, int words) {
    std::string text;
    for (int s = 0; s < count; ++s) {
        // Even sections go to program memory, odd ones to data memory.
        text += s % 2 ? "@D\n0\n" : "@P\n0\n";
        for (int w = 0; w < words; ++w) text += "1\n";
    }
    return text;
}

} // namespace

TEST(DeviceDSP, AttachTakesTheProtocolFromTheVersion) {
    const struct {
        uint8_t version;
        uint16_t protocol;
    } cases[] = {{101, 0}, {102, 1}, {106, 1}, {107, 2}, {0, 0}, {255, 2}};
    for (const auto& c : cases) {
        TRecordingLink link;
        TDeviceDSP dsp;
        // Error is preset to 9 to show that a good attach sets it to 0 and sends nothing.
        dsp.Error = 9;
        Attach(dsp, link, c.version);
        EXPECT_EQ(dsp.Protocol, c.protocol) << int(c.version);
        EXPECT_EQ(dsp.Error, 0);
        EXPECT_TRUE(link.Sent.empty());
    }
    TRecordingLink broken;
    broken.Error = 2;
    TDeviceDSP dsp;
    TQZVDevInfo info;
    // A link whose Error is set, or no link at all, gives 3.
    EXPECT_EQ(dsp.AttachDevice(&info, &broken), 3);
    EXPECT_EQ(dsp.AttachDevice(&info, nullptr), 3);
}

TEST(DeviceDSP, ConnectChecksTheModelRange) {
    const struct {
        uint16_t model;
        int result;
    } cases[] = {{99, 5}, {100, 0}, {20000, 0}, {20001, 5}};
    for (const auto& c : cases) {
        TRecordingLink link;
        TDeviceDSP dsp;
        Attach(dsp, link);
        // The answers are readiness 0x01, start-program version 107 and the record, for the three
        // bytes sent: 0x80, 0x08 and 0x50.
        link.Answer({0x01, 107});
        link.Answer(Record(c.model));
        // Only models from 100 to 20000 are accepted; 99 and 20001 give 5, but the model is stored
        // and the protocol set either way.
        EXPECT_EQ(dsp.ConnectDevice(0), c.result) << c.model;
        EXPECT_EQ(link.Sent, (TBytes{0x80, 0x08, 0x50})) << c.model;
        EXPECT_EQ(link.Wakes, 1);
        EXPECT_EQ(dsp.Info.Model, c.model);
        EXPECT_EQ(dsp.Protocol, 2);
    }
}

TEST(DeviceDSP, ConnectLeavesARunningProgramAlone) {
    TRecordingLink link;
    TDeviceDSP dsp;
    Attach(dsp, link);
    dsp.Info.Serial = 300; // identified before
    dsp.Info.DspVersion = 0x6C;
    SetRecordText(dsp.Info.DspFile, "/nowhere/program.txt");
    SetRecordText(dsp.Info.DspFileType, "EXE");
    // The version answer 0x6C equals the stored DspVersion: only 0x08 goes out, with no wake, and
    // the result is 0.
    link.Answer({0x6C});
    EXPECT_EQ(dsp.ConnectDevice(1), 0);
    EXPECT_EQ(link.Sent, (TBytes{0x08}));
    EXPECT_EQ(link.Wakes, 0);
}

// A silent instrument whose program version was never read is not taken for one that runs.
TEST(DeviceDSP, ConnectToASilentInstrumentFails) {
    TRecordingLink link;
    TDeviceDSP dsp;
    Attach(dsp, link);
    dsp.Info.Serial = 300;
    dsp.Info.DspVersion = 0;
    EXPECT_EQ(dsp.ConnectDevice(1), 3);
    EXPECT_EQ(dsp.Error, 3);
    // 0x08 gets no answer, then 0x80 goes out and gets none either; the result and Error are 3.
    EXPECT_EQ(link.Sent, (TBytes{0x08, 0x80}));
}

TEST(DeviceDSP, IdentifyAsksAgainWhenNotReady) {
    TRecordingLink link;
    TDeviceDSP dsp;
    Attach(dsp, link);
    // The first readiness answer 0x00 makes it ask 0x80 again; 0x01 then passes, and version 101
    // sets protocol 0.
    link.Answer({0x00, 0x01, 101});
    link.Answer(Record(600));
    EXPECT_TRUE(dsp.Identify());
    EXPECT_EQ(link.Sent, (TBytes{0x80, 0x80, 0x08, 0x50}));
    EXPECT_EQ(dsp.Protocol, 0);
    // Only 10 bytes of the record: error 7 and the record's serial cleared.
    link.ClearRecord();
    link.Answer({0x01, 101});
    TBytes shortRecord = Record(600);
    shortRecord.pop_back();
    link.Answer(shortRecord);
    EXPECT_FALSE(dsp.Identify());
    EXPECT_EQ(dsp.Error, 7);
    EXPECT_EQ(dsp.Info.Serial, 0);
}

TEST(DeviceDSP, SingleWordsOnTheWire) {
    TRecordingLink link;
    TDeviceDSP dsp;
    Attach(dsp, link, 101);
    uint8_t staged[8] = {};
    // Staged forms: nothing is sent.
    EXPECT_EQ(dsp.SetAddress("PM", 0x1234, staged), 3);
    EXPECT_EQ(TBytes(staged, staged + 3), (TBytes{0x11, 0x12, 0x34}));
    EXPECT_EQ(dsp.SetAddress("DM", 0x0102, staged), 3);
    EXPECT_EQ(TBytes(staged, staged + 3), (TBytes{0x10, 0x01, 0x02}));
    EXPECT_EQ(dsp.SetAddress("XM", 0x0102, staged), 0);
    // In protocol 0 a PM value goes as 0x33, its low byte, then its high and middle bytes; a DM
    // value goes as 0x32, high byte, low byte.
    EXPECT_EQ(dsp.WriteValue("PM", 0x123456, staged), 4);
    EXPECT_EQ(TBytes(staged, staged + 4), (TBytes{0x33, 0x56, 0x12, 0x34}));
    EXPECT_EQ(dsp.WriteValue("DM", 0xABCD, staged), 3);
    EXPECT_EQ(TBytes(staged, staged + 3), (TBytes{0x32, 0xAB, 0xCD}));
    EXPECT_EQ(dsp.PutWord(0xBEEF, staged), 2);
    EXPECT_EQ(TBytes(staged, staged + 2), (TBytes{0xBE, 0xEF}));
    dsp.Protocol = 2;
    // In protocol 2 there is no command byte: PM takes three bytes high first, any other space
    // two.
    EXPECT_EQ(dsp.WriteValue("PM", 0x123456, staged), 3);
    EXPECT_EQ(TBytes(staged, staged + 3), (TBytes{0x12, 0x34, 0x56}));
    EXPECT_EQ(dsp.WriteValue("?", 0xABCD, staged), 2); // any other space is data memory
    EXPECT_EQ(TBytes(staged, staged + 2), (TBytes{0xAB, 0xCD}));
    EXPECT_TRUE(link.Sent.empty());

    // Sent forms and reads.
    int value = 0;
    // ReadAt sends the address, then 0x23 for PM or 0x22 for DM; the PM answer 0x34, 0x12, 0x56
    // holds bits 15..8, 23..16 and 7..0, giving 0x123456.
    link.Answer({0x34, 0x12, 0x56});
    EXPECT_NE(dsp.ReadAt("PM", 0x0200, &value), 0);
    EXPECT_EQ(value, 0x123456);
    link.Answer({0xCD, 0xAB});
    EXPECT_NE(dsp.ReadAt("DM", 0x0300, &value), 0);
    EXPECT_EQ(value, 0xABCD);
    double sum = 0;
    link.Answer({1, 2, 3, 4, 5});
    // Five bytes low first make a 40-bit sum. ReadSum sends nothing: the list below holds only the
    // two ReadAt calls and 0xA5.
    EXPECT_NE(dsp.ReadSum(&sum), 0);
    EXPECT_EQ(sum, 1 + 2 * 256.0 + 3 * 65536.0 + 4 * 16777216.0 + 5 * 4294967296.0);
    uint16_t word = 0;
    link.Answer({0x34, 0x12});
    // Sends the given byte, then reads a word low byte first.
    EXPECT_NE(dsp.ReadWordAfter(0xA5, &word), 0);
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(link.Sent, (TBytes{0x11, 0x02, 0x00, 0x23, 0x10, 0x03, 0x00, 0x22, 0xA5}));

    // No answers: the sticky error codes; then nothing is sent but the start command.
    link.ClearRecord();
    // With no answer queued, ReadSum fails with 21 and ReadValue with 6.
    EXPECT_EQ(dsp.ReadSum(&sum), 0);
    EXPECT_EQ(dsp.Error, 21);
    dsp.Error = 0;
    EXPECT_EQ(dsp.ReadValue("PM", &value), 0);
    EXPECT_EQ(dsp.Error, 6);
    link.ClearRecord();
    EXPECT_EQ(dsp.ReadWordAfter(0xA5, &word), 0);
    uint8_t version = 0xEE;
    // While Error 6 stands, neither this call nor ReadWordAfter sends anything, and the version is
    // set to 0; Run still sends 0x09 with its address high byte first.
    EXPECT_FALSE(dsp.ReadRunningVersion(&version));
    EXPECT_EQ(version, 0);
    dsp.Run(0x0100);
    EXPECT_EQ(link.Sent, (TBytes{0x09, 0x01, 0x00}));
}

TEST(DeviceDSP, BlockReadsFollowTheLinksLargestBlock) {
    const struct {
        const char* name;
        int maxBlock;
        std::vector<int> chunks; // words of each transfer
    } cases[] = {
        {"64 bytes: 21 words a chunk", 64, {21, 21, 21, 21, 16}},
        {"0: one transfer", 0, {100}},
        {"-1: one transfer", -1, {100}},
        {"300 bytes: one transfer", 300, {100}},
        {"2 bytes: one word a chunk", 2, std::vector<int>(100, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingLink link;
        link.MaxBlockValue = c.maxBlock;
        TDeviceDSP dsp;
        Attach(dsp, link);
        TBytes answer;
        // Each word is answered as w, 0xAA, 0x00 and stored reversed in the buffer.
        for (int w = 0; w < 100; ++w) answer.insert(answer.end(), {uint8_t(w), 0xAA, 0x00});
        link.Answer(answer);
        TBytes buffer(300, 0);
        EXPECT_NE(dsp.TransferBlock(buffer.data(), "PM", 0x1000, 0, 100), 0);
        ASSERT_EQ(link.Writes.size(), c.chunks.size());
        int at = 0;
        for (size_t k = 0; k < c.chunks.size(); ++k) {
            const int n = c.chunks[k];
            // Each chunk's command: 0x20, 0x01, the running address and the word count, both high
            // byte first; it reads 3 bytes per word.
            EXPECT_EQ(link.Writes[k],
                      (TBytes{0x20, 0x01, uint8_t((0x1000 + at) >> 8), uint8_t(0x1000 + at), 0, uint8_t(n)}))
                << k;
            EXPECT_EQ(link.ReadSizes[k], 3 * n) << k;
            at += n;
        }
        // Each word high byte first in the buffer.
        for (int w = 0; w < 100; ++w)
            EXPECT_EQ(TBytes(buffer.begin() + 3 * w, buffer.begin() + 3 * w + 3), (TBytes{0x00, 0xAA, uint8_t(w)}));
    }
}

TEST(DeviceDSP, OneFailedChunkFailsTheBlockRead) {
    TRecordingLink link;
    link.MaxBlockValue = 64;
    // With FailRead at 2, the third chunk fails: Error is 1 and the read returns 0.
    link.FailRead = 2;
    TDeviceDSP dsp;
    Attach(dsp, link);
    link.Answer(TBytes(300, 0x11));
    TBytes buffer(300, 0);
    EXPECT_EQ(dsp.TransferBlock(buffer.data(), "PM", 0, 0, 100), 0);
    EXPECT_EQ(dsp.Error, 1);
    EXPECT_EQ(link.Writes.size(), 3u); // nothing after the failed chunk
    // While the error stands nothing more goes out.
    EXPECT_EQ(dsp.TransferBlock(buffer.data(), "DM", 0, 0, 4), 0);
    EXPECT_EQ(link.Writes.size(), 3u);
}

TEST(DeviceDSP, BlockWriteGoesInOneWrite) {
    TRecordingLink link;
    link.MaxBlockValue = 4;
    TDeviceDSP dsp;
    Attach(dsp, link);
    uint8_t words[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    // A write is one command with all its data, though MaxBlock is only 4; the second byte is 0x80
    // here against 0x01 for the reads above.
    EXPECT_NE(dsp.TransferBlock(words, "DM", 0x3F00, 1, 3), 0);
    ASSERT_EQ(link.Writes.size(), 1u);
    EXPECT_EQ(link.Writes[0], (TBytes{0x20, 0x80, 0x3F, 0x00, 0x00, 0x03, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
    // Zero words send nothing and return 0, with Error still 0.
    EXPECT_EQ(dsp.TransferBlock(words, "DM", 0, 1, 0), 0); // nothing to send
    EXPECT_EQ(dsp.Error, 0);
}

TEST(DeviceDSP, BinaryProgramOfTenBytesLoadsThreeWords) {
    // Ten bytes make three whole words; the tenth byte is never sent.
    const std::string path = WriteProgram("ten.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10));
    TRecordingLink link;
    TDeviceDSP dsp;
    Attach(dsp, link);
    link.Answer({0x01, 0x6C, 0x6C});
    EXPECT_TRUE(dsp.LoadDspProgram("BIN", path.c_str(), 0x0100));
    EXPECT_EQ(dsp.Info.DspEnd, 0x0103);
    EXPECT_EQ(dsp.Info.DspVersion, 0x6C);
    // Trace: readiness 0x80, address 0x0100, each word in the PM form (bytes 01 02 03 go as 0x33,
    // 0x03, 0x01, 0x02), version 0x08, run 0x09 at 0x0100, version 0x08 again.
    EXPECT_EQ(link.Sent, (TBytes{0x80, 0x11, 0x01, 0x00, 0x33, 0x03, 0x01, 0x02, 0x33, 0x06, 0x04,
                                 0x05, 0x33, 0x09, 0x07, 0x08, 0x08, 0x09, 0x01, 0x00, 0x08}));
}

TEST(DeviceDSP, TextProgramInProtocolZeroGoesInOneWrite) {
    const std::string path = WriteProgram("p0.txt", "@P\n100\n123456\nABCDEF\n");
    TRecordingLink link;
    TDeviceDSP dsp;
    Attach(dsp, link, 101);
    link.Answer({0x01, 0x6C, 0x6C});
    EXPECT_TRUE(dsp.LoadDspProgram("EXE", path.c_str(), 0x0100));
    // Two words from 0x100 make DspEnd 0x0102; the second write holds the address command and both
    // words.
    EXPECT_EQ(dsp.Info.DspEnd, 0x0102);
    ASSERT_GE(link.Writes.size(), 2u);
    EXPECT_EQ(link.Writes[1], (TBytes{0x11, 0x01, 0x00, 0x00, 0x33, 0x56, 0x12, 0x34, 0x33, 0xEF, 0xAB, 0xCD}));
}

// Files the loaders refuse: error 10, the program not started, nothing of it sent.
TEST(DeviceDSP, MalformedProgramsAreNotSent) {
    const struct {
        const char* name;
        const char* type;
        std::string text;
        uint16_t start;
    } cases[] = {
        {"an address that does not parse", "EXE", "@P\nxyz\n123456\n", 0},
        {"an address past 16 bits", "EXE", "@P\n10000\n123456\n", 0},
        {"words before any section", "EXE", "123456\n@P\n100\n", 0},
        {"words past the address space", "EXE", "@D\nFFFF\n1\n2\n", 0},
        {"a binary program past the address space", "BIN", std::string(9, '\x01'), 0xFFFE},
        {"more words than both memories hold", "EXE", ManySections(3, 50000), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteProgram("bad.prg", c.text);
        TRecordingLink link;
        TDeviceDSP dsp;
        Attach(dsp, link, 101);
        link.Answer({0x01, 0x6C, 0x6C});
        EXPECT_FALSE(dsp.LoadDspProgram(c.type, path.c_str(), c.start));
        EXPECT_EQ(dsp.Error, 10);
        // Only the readiness byte goes out before the file is refused.
        EXPECT_EQ(link.Sent, (TBytes{0x80}));
    }
    TRecordingLink link;
    TDeviceDSP dsp;
    Attach(dsp, link);
    link.Answer({0x01});
    // A file that does not exist also gives 10.
    EXPECT_FALSE(dsp.LoadDspProgram("EXE", "/nowhere/program.txt", 0));
    EXPECT_EQ(dsp.Error, 10);
    dsp.Error = 0;
    EXPECT_TRUE(dsp.LoadDspProgram("", "/nowhere/program.txt", 0));     // no type: nothing to load
    EXPECT_FALSE(dsp.LoadDspProgram("EXE", "/nowhere/program.txt", 0)); // no answer to 0x80
    // No answer is left for the readiness query, so it fails with 12.
    EXPECT_EQ(dsp.Error, 12);
}

TEST(DeviceDSP, IdentityTextReadsNearTheProgramInLargeChunks) {
    const std::string text = "xxMFID=Relmo 700\r\nSN=QZV$tail";
    const struct {
        const char* name;
        uint8_t hi, lo;
        uint16_t from;
        int chunk;
    } cases[] = {{"address 336", 1, 0x50, 576, 256}, {"address 256", 1, 0x00, 256, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingLink link;
        TDeviceDSP dsp;
        Attach(dsp, link);
        dsp.Info.InfoAddrHi = c.hi;
        dsp.Info.InfoAddrLo = c.lo;
        link.Answer(WireWords(text, size_t(c.chunk)));
        char dst[512];
        // The text runs from "MFID=" to the '$', without it: 22 characters, and the leading "xx"
        // is skipped.
        EXPECT_EQ(dsp.ReadIdentityText(dst, sizeof dst), 22);
        EXPECT_STREQ(dst, "MFID=Relmo 700\r\nSN=QZV");
        ASSERT_EQ(link.Writes.size(), 1u);
        // One read per case: 256 words from 576 for address 0x0150, 21 words from 256 for address
        // 0x0100.
        EXPECT_EQ(link.Writes[0],
                  (TBytes{0x20, 0x01, uint8_t(c.from >> 8), uint8_t(c.from), uint8_t(c.chunk >> 8), uint8_t(c.chunk)}));
    }
}

TEST(DeviceDSP, IdentityTextStaysInsideItsBuffer) {
    const std::string text = "MFID=" + std::string(100, 'A') + "$";
    TRecordingLink link;
    TDeviceDSP dsp;
    Attach(dsp, link);
    link.Answer(WireWords(text, 21));
    char dst[16];
    std::memset(dst, '#', sizeof dst);
    // Size 10 keeps 9 characters and the terminator, and the bytes past it stay untouched.
    EXPECT_EQ(dsp.ReadIdentityText(dst, 10), 9);
    EXPECT_EQ(std::string(dst), "MFID=AAAA");
    EXPECT_EQ(dst[10], '#');
    // A size of zero or less writes nothing and returns 0.
    EXPECT_EQ(dsp.ReadIdentityText(dst, 0), 0);
    EXPECT_EQ(dsp.ReadIdentityText(dst, -4), 0);
    EXPECT_EQ(dst[10], '#');
    // A text that is not an identity ("MFIX"), a short one, and a failed chunk give 0.
    for (const std::string& t : {std::string("MFIX=abcdef$"), std::string("MFID$")}) {
        link.Answer(WireWords(t, 21));
        // A further 126 bytes of zeros are queued after each text.
        link.Answer(TBytes(2 * 63, 0));
        EXPECT_EQ(dsp.ReadIdentityText(dst, sizeof dst), 0) << t;
        EXPECT_STREQ(dst, "");
        link.Answers.clear();
    }
    // With nothing left to read, the failed chunk leaves Error 1.
    EXPECT_EQ(dsp.ReadIdentityText(dst, sizeof dst), 0);
    EXPECT_EQ(dsp.Error, 1);
}

TEST(DeviceDSP, IdentityTextInProtocolZeroReadsSingleWords) {
    TRecordingLink link;
    TDeviceDSP dsp;
    Attach(dsp, link, 101);
    dsp.Info.InfoAddrHi = 0x02;
    dsp.Info.InfoAddrLo = 0x40;
    // "MFID=AB$": words MFI, D=A, B$. - each answered b0 = bits 15..8, b1 = 23..16, b2 = 7..0.
    link.Answer({'F', 'M', 'I', '=', 'D', 'A', '$', 'B', 0});
    char dst[32];
    EXPECT_EQ(dsp.ReadIdentityText(dst, sizeof dst), 7);
    EXPECT_STREQ(dst, "MFID=AB");
    // Each word is read alone, with address 0x0240, 0x0241, 0x0242 and command 0x23; reading stops
    // at the word that holds '$'.
    EXPECT_EQ(link.Sent, (TBytes{0x11, 0x02, 0x40, 0x23, 0x11, 0x02, 0x41, 0x23, 0x11, 0x02, 0x42, 0x23}));
}

TEST(SM24, DescriptionTextOnTheWire) {
    // A kind-1 text long enough to go on past the first page.
    std::string text(1600, 'x');
    uint16_t crc = 0;
    // CRC-16 with polynomial 0x1021, starting at 0, high bit first; it goes after the '0', '0'
    // mark, high byte first.
    for (unsigned char ch : text) {
        crc ^= uint16_t(ch << 8);
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    TBytes image = {'0', '0', uint8_t(crc >> 8), uint8_t(crc)};
    image.insert(image.end(), text.begin(), text.end());
    image.resize(2048, 0);

    TRecordingLink link;
    link.Answer(TBytes(image.begin(), image.begin() + 64));
    // The header page and 25 more pages answer up to byte 1664, past the 1604-byte image text.
    for (int at = 64; at < 1664; at += 64) link.Answer(TBytes(image.begin() + at, image.begin() + at + 64));
    char dst[TSM24::kTextSize];
    EXPECT_EQ(TSM24(&link, 1).ReadText(dst), 1);
    EXPECT_EQ(std::string(dst), text);
    // Page 0x5C0 is asked for with the device-select word 0xAAC0.
    const size_t page = 0x5C0 / 64;
    EXPECT_EQ(TBytes(link.Sent.begin() + long(3 * page), link.Sent.begin() + long(3 * page + 3)),
              (TBytes{0x28, 0xAA, 0xC0}));
    // The first two requests: 0x28 and 0xA000 plus the byte address, high byte first.
    EXPECT_EQ(TBytes(link.Sent.begin(), link.Sent.begin() + 6), (TBytes{0x28, 0xA0, 0x00, 0x28, 0xA0, 0x40}));

    // Kind 2: two blocks of 256 at their byte addresses; a wrong CRC gives 0.
    TRecordingLink linear;
    TBytes short2 = {'0', '0', 0x12, 0x34, 'a', 'b', 'c', 0};
    short2.resize(512, 0);
    linear.Answer(short2);
    // The stored CRC 0x1234 does not fit "abc", so the result is 0, but the text is still copied.
    EXPECT_EQ(TSM24(&linear, 2).ReadText(dst), 0);
    EXPECT_STREQ(dst, "abc");
    EXPECT_EQ(linear.Sent, (TBytes{0x28, 0x00, 0x00, 0x28, 0x01, 0x00}));

    // No header mark, and no answer: -1.
    TRecordingLink erased;
    erased.Answer(TBytes(64, 0xFF));
    // All 0xFF has no '0', '0' mark, so the result is -1, as it is with no answer.
    EXPECT_EQ(TSM24(&erased, 1).ReadText(dst), -1);
    TRecordingLink silent;
    EXPECT_EQ(TSM24(&silent, 2).ReadText(dst), -1);
    EXPECT_STREQ(dst, "");
}

// A text that never ends stops at 2044 characters inside the 2048-byte buffer.
TEST(SM24, EndlessTextStaysInsideTheBuffer) {
    TRecordingLink link;
    TBytes first = {'0', '0', 0, 0};
    first.resize(64, 'y');
    link.Answer(first);
    link.Answer(TBytes(64 * 40, 'z'));
    char dst[TSM24::kTextSize + 8];
    std::memset(dst, '#', sizeof dst);
    EXPECT_EQ(TSM24(&link, 1).ReadText(dst), 0);
    // 2044 is 2048 less the four header bytes; dst[2045] stays as set.
    EXPECT_EQ(std::strlen(dst), 2044u);
    EXPECT_EQ(dst[2045], '#');
    EXPECT_EQ(link.Writes.size(), 32u); // the header page and 31 more: 11 address bits
}
