// Helpers of the link and RFTS block tests, on top of the shared block test helpers: joined
// byte layouts, memory streams over bytes, the dump separator lines and the model's text errors.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "BlockTestUtil.h"
#include "model/SorError.h"

// The parts one after the other.
inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline Bytes Zeros(size_t n) { return Bytes(n, 0); }

// A memory stream holding the bytes, positioned at 0.
inline std::unique_ptr<TSorFile> StreamOver(const Bytes& bytes) {
    auto f = std::make_unique<TSorFile>(nullptr, "m");
    f->LoadBytes(bytes.data(), bytes.size());
    return f;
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

inline const std::string kDumpDashes = "//-------------------------------------------\n";
inline const std::string kEquals = "//===========================================\n";
