// The optical module's serial EEPROM, which keeps the module's description text behind a
// 4-byte header: two characters "00", then the CRC-16/XMODEM of the text, high byte first.
// Kind 1 is addressed in pages of 64 bytes through a device-select word, kind 2 linearly in
// blocks of 256 bytes; both are read with command 0x28 and a 16-bit address.
#pragma once

class TPort;

class TSM24 {
public:
    // Room the text needs with its terminator.
    static constexpr int kTextSize = 2048;

    // kind 2: linear blocks of 256 bytes; any other: pages of 64 bytes (kind 1).
    TSM24(TPort* link, int kind) : Link(link), Kind(kind) {}

    // Reads the module's text into dst (kTextSize bytes; always terminated, never written
    // past): 1 when its CRC matched, 0 when it did not, -1 when the header is missing or its
    // read failed.
    int ReadText(char* dst);

    TPort* Link; // not owned
    int Kind;

private:
    // One block of size bytes at address: true when it came whole.
    bool ReadBlock(int address, unsigned char* to, int size);
};
