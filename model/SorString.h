// Owned 8-bit (code page 1251) and UTF-16 strings of the trace model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TString {
public:
    TString();
    TString(const char* s);
    TString(const TString& other);
    TString(TString&& other) noexcept;
    ~TString();

    TString& operator=(const TString& other);
    TString& operator=(TString&& other) noexcept;
    TString& operator=(const char* s);
    void Assign(const char* s);

    TString& operator+=(const char* s);
    TString operator+(const char* s) const;

    bool operator==(const TString& other) const;
    bool operator==(const char* s) const;
    bool operator!=(const TString& other) const { return !(*this == other); }
    bool operator!=(const char* s) const { return !(*this == s); }

    // Case-insensitive comparison (ASCII letters), like the C library's strcasecmp.
    int CompareIC(const TString& other) const;
    // Index of the first occurrence of pattern at or after from; -1 when none.
    int Find(const char* pattern, int from = 0) const;
    void Delete(int index, int count);
    TString SubString(int index, int count) const;
    // Copy without the leading and trailing bytes 0x01..0x20.
    TString Trim() const;
    // The value read with "%d"; 0 when the text holds no number.
    int ToInt() const;

    const char* c_str() const { return text; }
    int Length() const { return length; }

private:
    void Replace(char* buffer, int32_t newLength);

    char* text;
    int32_t length;
};

class TwString {
public:
    TwString();
    TwString(const char16_t* s);
    TwString(const char16_t* s, int32_t count);
    TwString(const TwString& other);
    TwString(TwString&& other) noexcept;
    ~TwString();

    TwString& operator=(const TwString& other);
    TwString& operator=(TwString&& other) noexcept;
    TwString& operator=(const char16_t* s);
    void Assign(const char16_t* s);
    bool operator==(const TwString& other) const;

    const char16_t* c_str() const { return text; }
    int Length() const { return length; }

private:
    char16_t* text;
    int32_t length;
};

// Code page 1251 <-> UTF-16, with the Windows mapping of the code page.
TwString NarrowToWide(const TString& s);
TString WideToNarrow(const TwString& s);

// One code page 1251 byte as a UTF-16 unit, and back ('?' for a unit the code page lacks).
char16_t Cp1251ToUnicode(unsigned char c);
char Cp1251FromUnicode(char16_t u);

// UTF-16 text (as the language table and the model's wide strings hold it) as UTF-8; a lone
// surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
