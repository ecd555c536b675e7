// Helpers of the block tests: expected byte layouts, memory streams over bytes, the bytes a
// block writes, the text a record dumps and the model's text errors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "model/SorError.h"
#include "model/SorFile.h"

namespace blockbytes {

// Little-endian byte layout built field by field.
struct Layout {
    std::string b;
    Layout& u16(uint16_t v) {
        b.push_back(char(v & 0xFF));
        b.push_back(char(v >> 8));
        return *this;
    }
    Layout& i16(int16_t v) { return u16(uint16_t(v)); }
    Layout& i32(int32_t v) {
        uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i) b.push_back(char((u >> (8 * i)) & 0xFF));
        return *this;
    }
    Layout& str(const char* s) {
        b.append(s);
        b.push_back('\0');
        return *this;
    }
    // n bytes: the text, zero-padded.
    Layout& fixed(const char* s, size_t n) {
        std::string t(s);
        t.resize(n, '\0');
        b += t;
        return *this;
    }
    Layout& raw(const std::string& s) {
        b += s;
        return *this;
    }
};

// A memory stream holding the bytes, positioned at 0.
inline std::unique_ptr<TSorFile> StreamOver(const std::string& bytes) {
    auto f = std::make_unique<TSorFile>(nullptr, "m");
    f->LoadBytes(bytes.data(), bytes.size());
    return f;
}

inline std::string Contents(const TSorFile& f) {
    return f.size ? std::string(reinterpret_cast<const char*>(f.buffer), f.size) : std::string();
}

// The bytes a block or record writes as it stands.
template <class B> std::string Written(B& block) {
    TSorFile f(nullptr, "m");
    block.Write(&f);
    return Contents(f);
}

// The bytes a block writes at a revision (the revision stays set on the block).
template <class B> std::string WrittenAt(B& block, uint16_t rev) {
    TSorFile f(nullptr, "m");
    block.WriteWithRevision(&f, rev);
    return Contents(f);
}

// The text a block or record dumps.
template <class B> std::string DumpOf(B& block) {
    char* text = nullptr;
    size_t len = 0;
    FILE* out = open_memstream(&text, &len);
    block.Dump(out);
    std::fclose(out);
    std::string s(text, len);
    std::free(text);
    return s;
}

// The operation raises the model's error with exactly this text.
inline void ExpectModelError(const std::function<void()>& op, const char* text) {
    try {
        op();
        ADD_FAILURE() << "no error raised, expected " << text;
    } catch (const TSorError& e) {
        EXPECT_STREQ(e.what(), text);
    }
}

// Reading from and writing to a null stream raise "Null pointer exception".
template <class B> void ExpectNullStreamsRaise(B& block) {
    ExpectModelError([&] { block.Read(nullptr); }, "Null pointer exception");
    ExpectModelError([&] { block.Write(nullptr); }, "Null pointer exception");
}

inline const std::string kDashes = "//-------------------------------------------\n";
inline const std::string kEquals = "//===========================================\n";

} // namespace blockbytes
