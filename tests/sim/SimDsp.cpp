/*
 * A simulated DSP is added as commands to a TSimInstrument: word and block reads and writes of
 * data and program memory, a run command and EEPROM reads. The handlers keep a raw pointer to the
 * TSimDsp, so that object must outlive the instrument's commands. SetModuleText and PlaceText
 * preload the EEPROM and program memory, and Faults make chosen words lose a bit or a chosen block
 * read go unanswered. Address registers advance after each single-word access and wrap at 16 bits.
 */
#include "sim/SimDsp.h"

#include <algorithm>

namespace {

// This reads two bytes as big-endian, so {0x12, 0x34} gives 0x1234. The caller must ensure at + 1
// is in range.
uint16_t Be16(std::span<const uint8_t> args, size_t at) { return uint16_t(args[at] << 8 | args[at + 1]); }

} // namespace

// This is CRC-16/XMODEM: initial value 0, polynomial 0x1021, most significant bit first, with no
// final xor.
uint16_t SimCrc16Xmodem(const std::string& bytes) {
    uint16_t crc = 0;
    for (unsigned char c : bytes) {
        crc ^= uint16_t(c << 8);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

void TSimDsp::PlaceText(uint16_t address, const std::string& text) {
    // Text is packed three characters per 24-bit program word, with the first character in the
    // high byte. "ABCD" fills two words, the second being 'D' followed by two zero bytes. Word
    // addresses wrap at 16 bits.
    for (size_t i = 0; i < text.size(); i += 3) {
        uint32_t word = 0;
        for (size_t k = 0; k < 3; ++k) word = word << 8 | (i + k < text.size() ? uint8_t(text[i + k]) : 0u);
        Program[uint16_t(address + i / 3)] = word;
    }
}

void TSimDsp::SetModuleText(const std::string& text, bool wrongCrc) {
    // The body is capped so the 4-byte header, the body and its terminating zero fit in the
    // EEPROM.
    const std::string body = text.substr(0, kEepromSize - 5);
    uint16_t crc = SimCrc16Xmodem(body);
    // Flipping one bit in each CRC byte makes the stored checksum never match the body.
    if (wrongCrc) crc ^= 0x0101;
    // Bytes past the terminator stay 0xFF. The layout is '0', '0', the CRC high byte, the CRC low
    // byte, the body, then 0.
    std::fill(Eeprom.begin(), Eeprom.end(), 0xFF);
    Eeprom[0] = '0';
    Eeprom[1] = '0';
    Eeprom[2] = uint8_t(crc >> 8);
    Eeprom[3] = uint8_t(crc);
    std::copy(body.begin(), body.end(), Eeprom.begin() + 4);
    Eeprom[4 + body.size()] = 0;
}

uint32_t TSimDsp::Kept(bool program, uint16_t address, uint32_t value) const {
    const std::optional<uint16_t>& forgetful = program ? Faults.ForgetfulProgramWord : Faults.ForgetfulDataWord;
    // When the address matches the fault's word, bit 0 of the stored value is flipped, so a later
    // read-back differs from what was written.
    return forgetful && *forgetful == address ? value ^ 1u : value;
}

void AddDspCommands(TSimInstrument& instrument, TSimDsp& dsp, const std::string& identityText) {
    TSimDsp* d = &dsp;
    if (!identityText.empty())
        dsp.PlaceText(uint16_t(instrument.Identity.InfoAddrHi << 8 | instrument.Identity.InfoAddrLo), identityText);

    instrument.AddCommand(0x00, {.Name = "nop"});
    instrument.AddCommand(0x10, {.Name = "data address",
                                 .ArgLength = TSimCommand::Fixed(2),
                                 .Handler = [d](TSimInstrument&, std::span<const uint8_t> a) {
                                     d->DataAddress = Be16(a, 0);
                                     return TSimAnswer();
                                 }});
    instrument.AddCommand(0x11, {.Name = "program address",
                                 .ArgLength = TSimCommand::Fixed(2),
                                 .Handler = [d](TSimInstrument&, std::span<const uint8_t> a) {
                                     d->ProgramAddress = Be16(a, 0);
                                     return TSimAnswer();
                                 }});
    instrument.AddCommand(0x22, {.Name = "read data word", .Handler = [d](TSimInstrument&, auto) {
                                     // This reads a word at the address, then advances the
                                     // address. The bytes come out low byte first.
                                     const uint16_t w = d->Data[d->DataAddress++];
                                     return TSimAnswer({uint8_t(w), uint8_t(w >> 8)});
                                 }});
    instrument.AddCommand(0x23, {.Name = "read program word", .Handler = [d](TSimInstrument&, auto) {
                                     const uint32_t w = d->Program[d->ProgramAddress++];
                                     // Program words come out as middle, high, then low byte.
                                     return TSimAnswer({uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w)});
                                 }});
    instrument.AddCommand(0x32, {.Name = "write data word",
                                 .ArgLength = TSimCommand::Fixed(2),
                                 .Handler = [d](TSimInstrument&, std::span<const uint8_t> a) {
                                     const uint16_t at = d->DataAddress++;
                                     d->Data[at] = uint16_t(d->Kept(false, at, Be16(a, 0)));
                                     return TSimAnswer();
                                 }});
    instrument.AddCommand(0x33, {.Name = "write program word",
                                 .ArgLength = TSimCommand::Fixed(3),
                                 .Handler = [d](TSimInstrument&, std::span<const uint8_t> a) {
                                     // Arguments arrive as low, high, then middle byte. The result
                                     // is masked to 24 bits after any fault flip.
                                     const uint32_t w = uint32_t(a[1]) << 16 | uint32_t(a[2]) << 8 | a[0];
                                     const uint16_t at = d->ProgramAddress++;
                                     d->Program[at] = d->Kept(true, at, w) & 0xFFFFFF;
                                     return TSimAnswer();
                                 }});
    instrument.AddCommand(0x20,
                          {.Name = "block transfer",
                           .ArgLength = [](std::span<const uint8_t> a) -> size_t {
                               // The header is five bytes: a flags byte (bit 7 for write, bit 0
                               // for program memory), a big-endian address and a big-endian word
                               // count. Only a write carries payload, so a write of 4 program
                               // words takes 5 + 4 * 3 = 17 bytes.
                               if (a.size() < 5) return 5;
                               if (!(a[0] & 0x80)) return 5;
                               return 5 + size_t(Be16(a, 3)) * ((a[0] & 1) ? 3 : 2);
                           },
                           .Handler =
                               [d](TSimInstrument&, std::span<const uint8_t> a) {
                                   const bool write = a[0] & 0x80, program = a[0] & 1;
                                   const uint16_t address = Be16(a, 1);
                                   const size_t count = Be16(a, 3);
                                   std::vector<uint8_t> out;
                                   if (!write) {
                                       // Only reads are counted, from 0. When the count matches
                                       // SilentBlockRead, that one read gets an empty answer.
                                       const int read = d->BlockReads++;
                                       if (d->Faults.SilentBlockRead && *d->Faults.SilentBlockRead == read)
                                           return TSimAnswer();
                                   }
                                   for (size_t w = 0; w < count; ++w) {
                                       const uint16_t at = uint16_t(address + w);
                                       if (write) {
                                           // Block writes take big-endian words (high byte first),
                                           // unlike the block read answers, which are low byte
                                           // first.
                                           const uint8_t* b = a.data() + 5 + w * (program ? 3 : 2);
                                           if (program)
                                               d->Program[at] = d->Kept(
                                                   true, at, uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2]);
                                           else
                                               d->Data[at] = uint16_t(d->Kept(false, at, uint32_t(b[0]) << 8 | b[1]));
                                       } else if (program) {
                                           const uint32_t v = d->Program[at];
                                           out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
                                       } else {
                                           const uint16_t v = d->Data[at];
                                           out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
                                       }
                                   }
                                   return TSimAnswer(std::move(out));
                               }});
    instrument.AddCommand(0x09, {.Name = "run",
                                 .ArgLength = TSimCommand::Fixed(2),
                                 .Handler = [d](TSimInstrument& s, std::span<const uint8_t> a) {
                                     d->Started = Be16(a, 0);
                                     // Starting the program changes the instrument's reported
                                     // version to ProgramVersion.
                                     s.Identity.Version = d->ProgramVersion;
                                     return TSimAnswer();
                                 }});
    instrument.AddCommand(0x28, {.Name = "read EEPROM",
                                 .ArgLength = TSimCommand::Fixed(2),
                                 .Handler = [d](TSimInstrument&, std::span<const uint8_t> a) {
                                     const uint16_t w = Be16(a, 0);
                                     // With EepromKind 2 the word is a plain address and 256 bytes
                                     // are returned.
                                     size_t address = w, size = 256;
                                     if (d->EepromKind != 2) {
                                         if ((w & 0xF100) != 0xA000) return TSimAnswer(); // not a select word
                                         // Bits 9 to 11 of the word become address bits 8 to 10
                                         // next to the low byte. 0xA234 passes the check and reads
                                         // 64 bytes from 0x134.
                                         address = size_t((w >> 1) & 0x700) | (w & 0xFF);
                                         size = 64;
                                     }
                                     std::vector<uint8_t> out(size);
                                     for (size_t k = 0; k < size; ++k)
                                         out[k] = d->Eeprom[(address + k) % d->Eeprom.size()];
                                     return TSimAnswer(std::move(out));
                                 }});
}
