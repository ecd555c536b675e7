/*
 * Holds owned, zero-terminated 8-bit and UTF-16 strings, plus conversions between code page 1251,
 * UTF-16 and UTF-8. Every string keeps a heap buffer of length + 1 units whose last unit is zero,
 * so c_str never returns null, even for an empty string or a moved-from one. Each change builds a
 * new buffer first and frees the old one afterwards, which lets the source text lie inside the
 * string being changed. Narrow text reaches UTF-16 through Cp1251ToUnicode, and wide text goes
 * back through Cp1251FromUnicode.
 */
#include "model/SorString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <utility>

namespace {

// The buffer always has n + 1 chars and ends in a zero. s is read only when n > 0, so a null s is
// allowed for an empty buffer.
char* NewBuffer(const char* s, int32_t n) {
    char* b = new char[size_t(n) + 1];
    if (n > 0) std::memcpy(b, s, size_t(n));
    b[n] = 0;
    return b;
}

// A null pointer counts as length 0.
int32_t WideLength(const char16_t* s) {
    int32_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

char16_t* NewWideBuffer(const char16_t* s, int32_t n) {
    char16_t* b = new char16_t[size_t(n) + 1];
    if (n > 0) std::memcpy(b, s, size_t(n) * sizeof(char16_t));
    b[n] = 0;
    return b;
}

// Bytes 0x80..0xBF of code page 1251 (Windows mapping). 0x98 is unassigned in the
// code page; like the platform's conversion it maps to U+0098 so that every byte survives
// a round trip.
const char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

} // namespace

char16_t Cp1251ToUnicode(unsigned char c) {
    if (c < 0x80) return c;
    // Bytes from 0xC0 up map in order onto the block that starts at U+0410. For example, 0xC1
    // becomes U+0411. Bytes from 0x80 to 0xBF come from the table.
    if (c >= 0xC0) return char16_t(0x0410 + (c - 0xC0));
    return kHigh[c - 0x80];
}

char Cp1251FromUnicode(char16_t u) {
    if (u < 0x80) return char(u);
    // This is the reverse of Cp1251ToUnicode. The contiguous block is computed (U+0411 gives
    // 0xC1), the table is searched in a line, and a unit found in neither gives '?'.
    if (u >= 0x0410 && u <= 0x044F) return char(0xC0 + (u - 0x0410));
    for (int i = 0; i < 64; ++i)
        if (kHigh[i] == u) return char(0x80 + i);
    return '?';
}

// ---------------------------------------------------------------------------------------------
// TString

TString::TString() : text(NewBuffer(nullptr, 0)), length(0) {}

TString::TString(const char* s) {
    // A null pointer gives an empty string.
    length = s ? int32_t(std::strlen(s)) : 0;
    text = NewBuffer(s, length);
}

TString::TString(const TString& other) : text(NewBuffer(other.text, other.length)), length(other.length) {}

TString::TString(TString&& other) noexcept : text(other.text), length(other.length) {
    // The source gets a fresh empty buffer, so its c_str stays valid and its destructor still has
    // something to free.
    other.text = NewBuffer(nullptr, 0);
    other.length = 0;
}

TString::~TString() { delete[] text; }

// This takes ownership of buffer, which must come from new[] and hold newLength chars plus a zero.
void TString::Replace(char* buffer, int32_t newLength) {
    delete[] text;
    text = buffer;
    length = newLength;
}

TString& TString::operator=(const TString& other) {
    if (this != &other) Replace(NewBuffer(other.text, other.length), other.length);
    return *this;
}

TString& TString::operator=(TString&& other) noexcept {
    if (this != &other) {
        // After the swap, the source holds this string's old buffer and frees it when it is
        // destroyed.
        std::swap(text, other.text);
        std::swap(length, other.length);
    }
    return *this;
}

TString& TString::operator=(const char* s) {
    Assign(s);
    return *this;
}

void TString::Assign(const char* s) {
    // The source may be this string's own buffer: build the copy before freeing.
    int32_t n = s ? int32_t(std::strlen(s)) : 0;
    Replace(NewBuffer(s, n), n);
}

TString& TString::operator+=(const char* s) {
    if (!s) return *this;
    int32_t n = int32_t(std::strlen(s));
    // The new buffer is filled before Replace frees the old one, so s may point into this string's
    // own text.
    char* b = new char[size_t(length) + size_t(n) + 1];
    std::memcpy(b, text, size_t(length));
    std::memcpy(b + length, s, size_t(n));
    b[length + n] = 0;
    Replace(b, length + n);
    return *this;
}

TString TString::operator+(const char* s) const {
    TString r(*this);
    r += s;
    return r;
}

bool TString::operator==(const TString& other) const {
    // Lengths are compared first and then every byte, so zero bytes inside the text count.
    return length == other.length && std::memcmp(text, other.text, size_t(length)) == 0;
}

bool TString::operator==(const char* s) const {
    // A null pointer equals only an empty string.
    if (!s) return length == 0;
    return std::strcmp(text, s) == 0;
}

int TString::CompareIC(const TString& other) const { return strcasecmp(text, other.text); }

int TString::Find(const char* pattern, int from) const {
    // A start outside the text or an empty pattern gives -1. The index returned counts from the
    // start of the whole text: "abcabc" searched for "bc" from 2 gives 4.
    if (from < 0 || from >= length || !pattern || !*pattern) return -1;
    const char* p = std::strstr(text + from, pattern);
    return p ? int(p - text) : -1;
}

void TString::Delete(int index, int count) {
    if (index < 0 || index >= length || count <= 0) return;
    // A count past the end is cut to what remains. For example, "abcdef" with Delete(2, 10)
    // removes 4 chars and leaves "ab".
    if (count > length - index) count = length - index;
    int32_t n = length - count;
    char* b = new char[size_t(n) + 1];
    std::memcpy(b, text, size_t(index));
    std::memcpy(b + index, text + index + count, size_t(length - index - count));
    b[n] = 0;
    Replace(b, n);
}

TString TString::SubString(int index, int count) const {
    if (index < 0 || index >= length || count < 0) return TString();
    TString r(text + index);
    // The copy runs to the end of the text and is then cut to count chars. For example, "abcdef"
    // with SubString(2, 3) gives "cde", and a count of 0 gives an empty string.
    if (count < r.length) r.Delete(count, r.length - count);
    return r;
}

TString TString::Trim() const {
    auto blank = [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return u >= 0x01 && u <= 0x20;
    };
    int32_t end = length;
    while (end > 0 && blank(text[end - 1])) --end;
    int32_t start = 0;
    while (start < end && blank(text[start])) ++start;
    TString r;
    r.Replace(NewBuffer(text + start, end - start), end - start);
    return r;
}

int TString::ToInt() const {
    int v = 0;
    // sscanf skips leading white space and stops at the first non-digit, so "12ab" gives 12 and
    // "ab" gives 0.
    if (std::sscanf(text, "%d", &v) != 1) return 0;
    return v;
}

// ---------------------------------------------------------------------------------------------
// TwString

TwString::TwString() : text(NewWideBuffer(nullptr, 0)), length(0) {}

TwString::TwString(const char16_t* s) : length(WideLength(s)) { text = NewWideBuffer(s, length); }

TwString::TwString(const char16_t* s, int32_t count) {
    // A null pointer or a count of zero or less gives an empty string. Otherwise exactly count
    // units are copied, zeros included.
    length = s && count > 0 ? count : 0;
    text = NewWideBuffer(s, length);
}

TwString::TwString(const TwString& other) : text(NewWideBuffer(other.text, other.length)), length(other.length) {}

TwString::TwString(TwString&& other) noexcept : text(other.text), length(other.length) {
    other.text = NewWideBuffer(nullptr, 0);
    other.length = 0;
}

TwString::~TwString() { delete[] text; }

TwString& TwString::operator=(const TwString& other) {
    if (this != &other) {
        // The copy is made before the old buffer is freed, as in TString.
        char16_t* b = NewWideBuffer(other.text, other.length);
        delete[] text;
        text = b;
        length = other.length;
    }
    return *this;
}

TwString& TwString::operator=(TwString&& other) noexcept {
    if (this != &other) {
        std::swap(text, other.text);
        std::swap(length, other.length);
    }
    return *this;
}

TwString& TwString::operator=(const char16_t* s) {
    Assign(s);
    return *this;
}

void TwString::Assign(const char16_t* s) {
    int32_t n = WideLength(s);
    char16_t* b = NewWideBuffer(s, n);
    delete[] text;
    text = b;
    length = n;
}

bool TwString::operator==(const TwString& other) const {
    // The whole units are compared, so zero units inside the text count.
    return length == other.length && std::memcmp(text, other.text, size_t(length) * sizeof(char16_t)) == 0;
}

// ---------------------------------------------------------------------------------------------

TwString NarrowToWide(const TString& s) {
    int32_t n = s.Length();
    char16_t* b = new char16_t[size_t(n) + 1];
    const char* t = s.c_str();
    // Every byte has a UTF-16 unit, so the length stays n.
    for (int32_t i = 0; i < n; ++i) b[i] = Cp1251ToUnicode(static_cast<unsigned char>(t[i]));
    b[n] = 0;
    TwString r(b, n);
    delete[] b;
    return r;
}

TString WideToNarrow(const TwString& s) {
    int32_t n = s.Length();
    char* b = new char[size_t(n) + 1];
    const char16_t* t = s.c_str();
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        // A unit the code page lacks becomes '?'.
        char c = Cp1251FromUnicode(t[i]);
        if (c == 0) break; // an embedded terminator ends the text
        b[k++] = c;
    }
    b[k] = 0;
    // TString(b) copies up to the first zero, which is b[k], so the result has k chars.
    TString r(b);
    delete[] b;
    return r;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // Each unit yields at least one byte, so text.size() is only a lower bound.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // A valid pair forms one code point. For example, D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600, written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
