/*
 * Tests of TString and TwString. A null pointer acts as empty text wherever one is accepted.
 * Copies and appends leave their source unchanged, and self-assignment keeps the text. Find,
 * Delete and SubString either clamp an index that runs past the end or refuse one that lies
 * outside the text. The CodePage tests convert single-byte text to UTF-16 and back for every
 * nonzero byte.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/SorString.h"

TEST(TString, NullAndEmpty) {
    TString a(nullptr);
    EXPECT_EQ(a.Length(), 0);
    EXPECT_STREQ(a.c_str(), "");
    TString b("x");
    // Assigning a null pointer empties a string that held text instead of keeping "x".
    b = static_cast<const char*>(nullptr);
    EXPECT_EQ(b.Length(), 0);
    EXPECT_STREQ(b.c_str(), "");
    EXPECT_TRUE(TString() == static_cast<const char*>(nullptr));
    EXPECT_FALSE(TString("a") == static_cast<const char*>(nullptr));
    b.Assign("abc");
    // Appending null is a no-op, so the text stays "abc".
    b += nullptr;
    EXPECT_EQ(b, "abc");
}

TEST(TString, CopyAppendCompare) {
    TString a("abc");
    TString b(a);
    b += "def";
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "abcdef");
    EXPECT_EQ(b.Length(), 6);
    TString c = a + "XY";
    EXPECT_EQ(c, "abcXY");
    EXPECT_TRUE(a == TString("abc"));
    // CompareIC ignores case, so "b" sorts after "A" as it would after "a".
    EXPECT_EQ(TString("Abc").CompareIC(TString("aBC")), 0);
    EXPECT_LT(TString("abc").CompareIC(TString("abd")), 0);
    EXPECT_GT(TString("b").CompareIC(TString("A")), 0);
}

TEST(TString, SelfAssignmentKeepsText) {
    TString a("hello");
    a = a;
    EXPECT_EQ(a, "hello");
    a = a.c_str();
    EXPECT_EQ(a, "hello");
    // The source points into the string's own buffer two bytes in, so the buffer must not be
    // released before "llo" is copied out.
    a.Assign(a.c_str() + 2);
    EXPECT_EQ(a, "llo");
}

TEST(TString, FindBounds) {
    TString s("abcabc");
    struct Case {
        const char* pattern;
        int from;
        int expected;
    } cases[] = {
        {"abc", 0, 0}, {"abc", 1, 3}, {"abc", 4, -1},   {"c", 5, 5},  {"c", 6, -1},
        {"c", -1, -1}, {"", 0, -1},   {nullptr, 0, -1}, {"x", 0, -1},
    };
    // The search starts at from: "abc" from 1 finds the second copy at 3. A negative from, from
    // equal to the length, an empty pattern and a null pattern all give -1.
    for (const Case& c : cases) EXPECT_EQ(s.Find(c.pattern, c.from), c.expected) << c.pattern << " " << c.from;
    EXPECT_EQ(TString().Find("a", 0), -1);
}

TEST(TString, DeleteBounds) {
    struct Case {
        int index, count;
        const char* expected;
    } cases[] = {
        {2, 100, "ab"}, {6, 1, "abcdef"}, {0, 0, "abcdef"}, {-1, 2, "abcdef"},
        {1, 2, "adef"}, {0, 6, ""},       {5, 1, "abcde"},  {3, -1, "abcdef"},
    };
    // The count is clamped to the end ({2,100} gives "ab"). A negative index, an index at the
    // length or a negative count leaves the text whole.
    for (const Case& c : cases) {
        TString s("abcdef");
        s.Delete(c.index, c.count);
        EXPECT_EQ(s, c.expected) << c.index << " " << c.count;
    }
}

TEST(TString, SubStringBounds) {
    TString s("abcdef");
    EXPECT_EQ(s.SubString(1, 3), "bcd");
    // The length is clamped (4 and 10 give "ef"). A start at the length, a negative start or a
    // negative length gives "".
    EXPECT_EQ(s.SubString(4, 10), "ef");
    EXPECT_EQ(s.SubString(6, 1), "");
    EXPECT_EQ(s.SubString(-1, 2), "");
    EXPECT_EQ(s.SubString(2, -1), "");
    EXPECT_EQ(s.SubString(0, 0), "");
}

TEST(TString, Trim) {
    EXPECT_EQ(TString("  a b \t").Trim(), "a b");
    EXPECT_EQ(TString("   ").Trim(), "");
    EXPECT_EQ(TString("").Trim(), "");
    // Control bytes such as \r, \n and \x01 are stripped, but the high bytes \xC0 and \xFF at the
    // ends are kept as text.
    EXPECT_EQ(TString("\r\nx\x01").Trim(), "x");
    EXPECT_EQ(TString("\xC0x\xFF").Trim(), "\xC0x\xFF");
}

TEST(TString, ToInt) {
    EXPECT_EQ(TString("42").ToInt(), 42);
    // Leading space is skipped and parsing stops at the first non-digit. Text with no number gives
    // 0.
    EXPECT_EQ(TString(" -7x").ToInt(), -7);
    EXPECT_EQ(TString("x").ToInt(), 0);
}

TEST(TwString, CopyAndAssign) {
    TwString w(u"\u0410bc");
    EXPECT_EQ(w.Length(), 3);
    TwString c(w);
    EXPECT_TRUE(c == w);
    c = c;
    EXPECT_EQ(c.Length(), 3);
    c = static_cast<const char16_t*>(nullptr);
    EXPECT_EQ(c.Length(), 0);
    EXPECT_EQ(c.c_str()[0], 0);
}

TEST(CodePage, KnownLetters) {
    TwString w = NarrowToWide(TString("\xC0"));
    ASSERT_EQ(w.Length(), 1);
    EXPECT_EQ(w.c_str()[0], 0x0410);
    EXPECT_EQ(WideToNarrow(TwString(u"\u0410")), "\xC0");
    EXPECT_EQ(WideToNarrow(TwString(u"\u0451\u2116\u20AC")), "\xB8\xB9\x88");
    // A character with no byte in the code page becomes '?'.
    EXPECT_EQ(WideToNarrow(TwString(u"\u4E2D")), "?"); // not in the code page
}

TEST(CodePage, EveryByteRoundTrips) {
    char all[256];
    // Byte zero is left out because it would end the string at the constructor.
    for (int i = 1; i < 256; ++i) all[i - 1] = char(i);
    all[255] = 0;
    TString s(all);
    TwString w = NarrowToWide(s);
    ASSERT_EQ(w.Length(), 255);
    TString back = WideToNarrow(w);
    EXPECT_EQ(back.Length(), 255);
    EXPECT_EQ(std::memcmp(back.c_str(), all, 255), 0);
    // Each byte maps to a code point that maps back to that same byte.
    for (int i = 1; i < 256; ++i) EXPECT_EQ(Cp1251FromUnicode(Cp1251ToUnicode(uint8_t(i))), char(i)) << i;
}
