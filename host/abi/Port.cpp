/*
 * Base behaviour of the link object. Setup keeps its own copy of the name, and the transport
 * operations fail or do nothing until a driver overrides them. The byte and word helpers are built
 * on the virtual Write and Read, so a driver that overrides only those two also gets all five
 * helpers.
 */
#include "host/abi/Port.h"

#include <cstring>

TPort::~TPort() { delete[] Name; }

void TPort::Setup(const char* name, int speed, int timeout) {
    // Freeing the old name first lets Setup be called again on the same link without leaking it.
    delete[] Name;
    Name = nullptr;
    if (name) {
        size_t n = std::strlen(name);
        Name = new char[n + 1];
        std::memcpy(Name, name, n + 1);
    }
    Speed = speed;
    Timeout = timeout;
}

int TPort::Open() { return -1; }

void TPort::Close() {}

int TPort::Wake() { return -1; }

int TPort::ReservedA() { return -1; }

int TPort::WriteByte(int b) {
    uint8_t byte = uint8_t(b & 0xFF);
    return Write(&byte, 1);
}

int TPort::WriteWordBE(uint16_t value) {
    uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value & 0xFF)};
    return Write(bytes, 2);
}

void TPort::ReservedB() {}

int TPort::Write(const void*, int) { return -1; }

bool TPort::ReadByte(uint8_t* b) {
    uint8_t byte = 0;
    if (Read(&byte, 1) == 0) return false;
    if (b) *b = byte;
    return true;
}

bool TPort::ReadWord(uint16_t* w) {
    uint8_t pair[2] = {0, 0};
    if (Read(pair, 2) == 0) return false;
    // The first byte is the low one: 0x34 then 0x12 gives 0x1234, while ReadWordBE builds 0x3412
    // from the same pair.
    if (w) *w = uint16_t(pair[0] + 256 * pair[1]);
    return true;
}

bool TPort::ReadWordBE(uint16_t* w) {
    uint8_t pair[2] = {0, 0};
    if (Read(pair, 2) == 0) return false;
    if (w) *w = uint16_t(256 * pair[0] + pair[1]);
    return true;
}

int TPort::Read(void*, int) { return -1; }

void TPort::Delay(uint16_t) {}

int TPort::GetSpeed() { return Speed; }

int TPort::MaxBlock() { return 0; }

int TPort::ReservedC() { return 0; }

int TPort::ReservedD() { return -1; }
