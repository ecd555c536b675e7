// The simulated signal processor and EEPROM on the wire: byte orders of the single-word and
// block commands, the addresses that advance, the program start and its version, the identity
// text, both EEPROM addressings and the fault knobs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SimDsp.h"
#include "sim/SimInstrument.h"

namespace {

using TBytes = std::vector<uint8_t>;

struct TDspSim {
    TSimInstrument sim;
    TSimDsp dsp;
    TDspSim() { AddDspCommands(sim, dsp); }
    TBytes Send(const TBytes& bytes) { return sim.Receive(bytes).Bytes(); }
};

} // namespace

TEST(SimDsp, SingleWordsAndAddressesThatAdvance) {
    TDspSim s;
    EXPECT_TRUE(s.Send({0x11, 0x01, 0x00, 0x33, 0x56, 0x12, 0x34, 0x33, 0xEF, 0xAB, 0xCD}).empty());
    EXPECT_EQ(s.dsp.Program[0x100], 0x123456u);
    EXPECT_EQ(s.dsp.Program[0x101], 0xABCDEFu);
    EXPECT_TRUE(s.Send({0x10, 0x3F, 0x00, 0x00, 0x32, 0xBE, 0xEF}).empty()); // 0x00 does nothing
    EXPECT_EQ(s.dsp.Data[0x3F00], 0xBEEF);
    // Reads: program words as bits 15..8, 23..16, 7..0; data words low byte first.
    EXPECT_EQ(s.Send({0x11, 0x01, 0x00, 0x23, 0x23}), (TBytes{0x34, 0x12, 0x56, 0xCD, 0xAB, 0xEF}));
    EXPECT_EQ(s.Send({0x10, 0x3F, 0x00, 0x22}), (TBytes{0xEF, 0xBE}));
    EXPECT_TRUE(s.sim.Unknown().empty());
}

TEST(SimDsp, BlockTransfersTakeWordsHighFirstAndAnswerLowFirst) {
    TDspSim s;
    EXPECT_TRUE(s.Send({0x20, 0x81, 0xFF, 0xFF, 0x00, 0x02, 0x12, 0x34, 0x56, 0x65, 0x43, 0x21}).empty());
    EXPECT_EQ(s.dsp.Program[0xFFFF], 0x123456u);
    EXPECT_EQ(s.dsp.Program[0x0000], 0x654321u); // the address wraps
    EXPECT_EQ(s.Send({0x20, 0x01, 0xFF, 0xFF, 0x00, 0x02}), (TBytes{0x56, 0x34, 0x12, 0x21, 0x43, 0x65}));
    EXPECT_TRUE(s.Send({0x20, 0x80, 0x00, 0x10, 0x00, 0x01, 0xAB, 0xCD}).empty());
    EXPECT_EQ(s.dsp.Data[0x10], 0xABCD);
    EXPECT_EQ(s.Send({0x20, 0x00, 0x00, 0x10, 0x00, 0x01}), (TBytes{0xCD, 0xAB}));
    EXPECT_EQ(s.dsp.BlockReads, 2);
}

TEST(SimDsp, StartedProgramAnswersItsVersion) {
    TDspSim s;
    s.sim.Identity.Version = 107;
    EXPECT_EQ(s.Send({0x08}), (TBytes{107}));
    EXPECT_TRUE(s.Send({0x09, 0x01, 0x00}).empty());
    EXPECT_EQ(s.dsp.Started, 0x0100);
    EXPECT_EQ(s.Send({0x08}), (TBytes{s.dsp.ProgramVersion}));
}

TEST(SimDsp, IdentityTextAtTheRecordsAddress) {
    TSimInstrument sim;
    sim.Identity.InfoAddrHi = 0x01;
    sim.Identity.InfoAddrLo = 0x50;
    TSimDsp dsp;
    AddDspCommands(sim, dsp, "MFID=X$");
    EXPECT_EQ(dsp.Program[0x150], uint32_t('M' << 16 | 'F' << 8 | 'I'));
    EXPECT_EQ(dsp.Program[0x151], uint32_t('D' << 16 | '=' << 8 | 'X'));
    EXPECT_EQ(dsp.Program[0x152], uint32_t('$' << 16));
}

TEST(SimDsp, EepromInBothAddressings) {
    TDspSim s;
    const std::string text = "[Unit]\r\nID=A\r\n";
    s.dsp.SetModuleText(text);
    EXPECT_EQ(SimCrc16Xmodem("123456789"), 0x31C3); // the check value of CRC-16/XMODEM
    const uint16_t crc = SimCrc16Xmodem(text);
    // Kind 1: 64-byte pages, the device-select word carrying address bits 10..8 in bits 11..9.
    TBytes page = s.Send({0x28, 0xA0, 0x00});
    ASSERT_EQ(page.size(), 64u);
    EXPECT_EQ(TBytes(page.begin(), page.begin() + 4), (TBytes{'0', '0', uint8_t(crc >> 8), uint8_t(crc)}));
    EXPECT_EQ(std::string(page.begin() + 4, page.begin() + 4 + long(text.size())), text);
    s.dsp.Eeprom[0x5C0] = 0x77;
    EXPECT_EQ(s.Send({0x28, 0xAA, 0xC0})[0], 0x77);
    EXPECT_TRUE(s.Send({0x28, 0x05, 0xC0}).empty()); // not a device-select word
    // Kind 2: 256-byte blocks at byte addresses.
    s.dsp.EepromKind = 2;
    const TBytes block = s.Send({0x28, 0x05, 0xC0});
    ASSERT_EQ(block.size(), 256u);
    EXPECT_EQ(block[0], 0x77);
    // A spoiled CRC.
    s.dsp.SetModuleText(text, true);
    EXPECT_NE(uint16_t(s.dsp.Eeprom[2] << 8 | s.dsp.Eeprom[3]), crc);
}

TEST(SimDsp, FaultKnobs) {
    TDspSim s;
    s.dsp.Faults.ForgetfulProgramWord = 0x0200;
    s.dsp.Faults.ForgetfulDataWord = 0x0010;
    s.Send({0x11, 0x02, 0x00, 0x33, 0x00, 0x00, 0x00});
    s.Send({0x20, 0x80, 0x00, 0x10, 0x00, 0x01, 0x00, 0x02});
    EXPECT_EQ(s.dsp.Program[0x200], 1u);
    EXPECT_EQ(s.dsp.Data[0x10], 3);
    s.dsp.Faults.SilentBlockRead = 1;
    EXPECT_EQ(s.Send({0x20, 0x00, 0x00, 0x10, 0x00, 0x01}).size(), 2u);
    EXPECT_TRUE(s.Send({0x20, 0x00, 0x00, 0x10, 0x00, 0x01}).empty());
    EXPECT_EQ(s.Send({0x20, 0x00, 0x00, 0x10, 0x00, 0x01}).size(), 2u);
}
