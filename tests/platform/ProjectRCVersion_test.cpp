#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ProjectRCVersion.h"
#include "support/TestData.h"

namespace {

std::vector<unsigned char> OwnImage() { return ReadFileBytes(TProjectRCVersion::ModuleFileOf(nullptr)); }

// Offset of the record (its magic and the UK translation) in an image, or npos.
size_t RecordOffset(const std::vector<unsigned char>& image) {
    const std::string bytes(image.begin(), image.end());
    return bytes.find(std::string(kVersionMagic) + "\x09\x08\xe4\x04");
}

std::string WriteImage(const std::string& name, const std::vector<unsigned char>& image) {
    const std::string path = ScratchDir("rcversion") + "/" + name;
    EXPECT_TRUE(WriteFileBytes(path, image));
    return path;
}

void ExpectNoRecord(const TProjectRCVersion& v) {
    EXPECT_FALSE(v.HasRecord());
    const char* text = "untouched";
    EXPECT_EQ(v.GetFileVersion(&text), 0);
    EXPECT_EQ(v.GetLegalCopyright(&text), 0);
    EXPECT_EQ(v.GetWebSite(&text), 0);
    EXPECT_EQ(v.GetEMail(&text), 0);
    EXPECT_EQ(v.GetComments(&text), 0);
    EXPECT_STREQ(text, "untouched");
}

} // namespace

TEST(ProjectRCVersion, ReadsTheProgramsOwnRecord) {
    const TProjectRCVersion v; // null module: the running program
    ASSERT_TRUE(v.HasRecord()) << v.ModuleFileName();
    EXPECT_EQ(v.Translation(), 0x080904e4u); // English (United Kingdom), code page 1252
    const char* text = nullptr;
    ASSERT_NE(v.GetFileVersion(&text), 0);
    EXPECT_STREQ(text, VANTREL_TEST_FILE_VERSION);
    ASSERT_NE(v.GetProductName(&text), 0);
    EXPECT_STREQ(text, "Qirel");
    EXPECT_NE(v.GetLegalCopyright(&text), 0);
    EXPECT_NE(v.GetComments(&text), 0);
    EXPECT_EQ(v.Query("NoSuchEntry", &text), 0);

    // An address inside the program names the same module.
    static const int inside = 0;
    EXPECT_EQ(TProjectRCVersion::ModuleFileOf(&inside), v.ModuleFileName());
}

TEST(ProjectRCVersion, ModulesWithoutRecordGiveNothing) {
    ExpectNoRecord(TProjectRCVersion(std::string("/nonexistent/module.so")));
    ExpectNoRecord(TProjectRCVersion(std::string()));
    const std::string text = ScratchDir("rcversion-text") + "/plain.so";
    ASSERT_TRUE(WriteFileText(text, "not a module\n"));
    ExpectNoRecord(TProjectRCVersion(text));
}

// Damaged files: every size and offset comes from the file and must be checked.
TEST(ProjectRCVersion, DamagedFilesGiveNoRecord) {
    const std::vector<unsigned char> image = OwnImage();
    ASSERT_GT(image.size(), 64u);
    struct Case {
        const char* name;
        size_t offset; // of a 64-bit field of the ELF header
        uint64_t value;
    };
    const Case cases[] = {
        {"section-table-beyond-end", 0x28, uint64_t(1) << 62}, // e_shoff
        {"section-table-near-end", 0x28, image.size() - 8},    // e_shoff
        {"zero-sections", 0x3c, 0},                            // e_shnum (16 bits, + shstrndx)
        {"names-index-out-of-range", 0x3c, 0xffff0001u},       // e_shnum 1, shstrndx 0xffff
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = image;
        const size_t width = c.offset == 0x3c ? 4 : 8;
        for (size_t i = 0; i < width; ++i) bad[c.offset + i] = (c.value >> (8 * i)) & 0xff;
        ExpectNoRecord(TProjectRCVersion(WriteImage(c.name, bad)));
    }
    // Cut inside the header, or before the section table at the end.
    for (size_t size : {size_t(10), size_t(63), image.size() / 2}) {
        std::vector<unsigned char> cut(image.begin(), image.begin() + long(size));
        ExpectNoRecord(TProjectRCVersion(WriteImage("cut" + std::to_string(size), cut)));
    }
}

TEST(ProjectRCVersion, StringsUnderAnotherTranslationAreNotFound) {
    std::vector<unsigned char> image = OwnImage();
    const size_t at = RecordOffset(image);
    ASSERT_NE(at, std::string::npos);
    // US English, Unicode: the strings stay stored under the UK translation.
    const unsigned char other[4] = {0x09, 0x04, 0xb0, 0x04};
    std::memcpy(&image[at + std::strlen(kVersionMagic)], other, 4);
    const TProjectRCVersion v(WriteImage("other-translation", image));
    EXPECT_TRUE(v.HasRecord());
    EXPECT_EQ(v.Translation(), 0x040904b0u);
    const char* text = nullptr;
    EXPECT_EQ(v.GetFileVersion(&text), 0);
    EXPECT_EQ(text, nullptr);

    // A record without its translation entry is no record.
    std::memset(&image[at + std::strlen(kVersionMagic)], 0, 4);
    ExpectNoRecord(TProjectRCVersion(WriteImage("no-translation", image)));
}
