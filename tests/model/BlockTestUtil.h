// Small helpers for the block tests: bytes of a written block, reading bytes back, dump text,
// a captured model log and a little-endian byte builder for hand-made fixtures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/LogFile.h"
#include "model/SorBlock.h"
#include "model/SorFile.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"

using sorfix::Bytes;

// The block written at rev into a memory stream.
inline Bytes WrittenBytes(TSorBlock& b, uint16_t rev) {
    TSorFile f(nullptr, "m");
    b.WriteWithRevision(&f, rev);
    return Bytes(f.buffer, f.buffer + f.size);
}

// Reads bytes into b at rev; returns the stream status afterwards.
inline int ReadBytesInto(TSorBlock& b, const Bytes& bytes, uint16_t rev, uint64_t* endPos = nullptr) {
    TSorFile f(nullptr, "m");
    f.LoadBytes(bytes.data(), bytes.size());
    b.ReadWithRevision(&f, rev);
    if (endPos) *endPos = f.position;
    return f.status;
}

// The text a block or record dumps (any class with Dump(FILE*)).
template <class B> std::string DumpOf(B& b) {
    char* text = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&text, &len);
    b.Dump(f);
    std::fclose(f);
    std::string s(text, len);
    std::free(text);
    return s;
}

// Points the model log at a fresh file for the life of the object.
class LogCapture {
public:
    explicit LogCapture(const std::string& name) : path(ScratchDir(name) + "/Vantrel.log"), log(path.c_str()) {
        SetModelLog(&log);
    }
    ~LogCapture() { SetModelLog(nullptr); }
    std::string Text() const { return ReadFileText(path); }

private:
    std::string path;
    TLogFile log;
};

// Little-endian fixture bytes.
struct ByteBuilder {
    Bytes b;
    ByteBuilder& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    ByteBuilder& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    ByteBuilder& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    ByteBuilder& str(const char* s) {
        do b.push_back(uint8_t(*s));
        while (*s++);
        return *this;
    }
    ByteBuilder& wstr(const char16_t* s) {
        do u16(*s);
        while (*s++);
        return *this;
    }
    ByteBuilder& fixed(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) b.push_back(*s ? uint8_t(*s++) : 0);
        return *this;
    }
};
