// The RTF export: a report of three pages written and read back.
#include "platform/report/RtfExport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "platform/report/BandReport.h"
#include "support/TestData.h"

namespace {

// Three pages of text rows.
struct TThreePages {
    // Builds one framed detail band 80 mm high holding a single label; the report's handlers below
    // drive it record by record, counting in record.
    TThreePages() {
        TReportBand* detail = report.AddBand(bkDetail, "detail");
        detail->SetHeightMm(80);
        detail->Frame.SetAll(true);
        TQRLabel* label = report.AddComponent<TQRLabel>(detail, "row");
        label->Left = 40;
        label->Top = 20;
        // Resetting here lets each generation of the report start again from the first row.
        report.BeforePrint = [this] { record = 0; };
        report.NeedData = [this, label](bool& more) {
            // The calls made with record at 0 through 8 answer true, giving nine rows, "Row 1" to
            // "Row 9"; at three a page that makes the three pages the test expects.
            more = record < 9; // three rows a page
            label->Caption = QStringLiteral("Row %1").arg(++record);
        };
    }
    TBandReport report;
    int record = 0;
};

// The groups "{\pict ...}" of the document: the bytes of each hex block.
std::vector<QByteArray> Pictures(const std::string& rtf, std::vector<size_t>* at) {
    std::vector<QByteArray> pictures;
    // Each "{\pict" start is stored in at, so the caller can check the group's header and what
    // lies between pictures.
    for (size_t p = rtf.find("{\\pict"); p != std::string::npos; p = rtf.find("{\\pict", p + 1)) {
        at->push_back(p);
        const size_t end = rtf.find('}', p);
        // The hex digits follow the last control word of the group.
        size_t hex = rtf.find('\n', p);
        QByteArray bytes;
        std::string digits;
        // Only hex characters up to the group's first closing brace are kept, so line breaks
        // inside the block drop out.
        for (size_t i = hex; i < end; ++i)
            if (std::isxdigit(static_cast<unsigned char>(rtf[i]))) digits += rtf[i];
        pictures.push_back(QByteArray::fromHex(QByteArray::fromStdString(digits)));
    }
    return pictures;
}

} // namespace

TEST(RtfExport, ThreePagesAsJpegPicturesInABalancedDocument) {
    TThreePages pages;
    const std::string path = ScratchDir("rtf") + "/report.rtf";
    QString error;
    ASSERT_TRUE(ExportRtf(pages.report, QString::fromStdString(path), &error)) << error.toStdString();
    const std::string rtf = ReadFileText(path);
    ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u);

    // Braces balance, and the outer group closes with the document's last brace.
    int depth = 0;
    size_t closed = std::string::npos;
    for (size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            // Skipping the character after a backslash keeps escaped braces from counting.
            ++i; // an escaped brace is text
            continue;
        }
        if (rtf[i] == '{') ++depth;
        // The first return to depth zero must be the last brace, so nothing follows the outer
        // group.
        if (rtf[i] == '}' && --depth == 0 && closed == std::string::npos) closed = i;
        ASSERT_GE(depth, 0) << "unbalanced at " << i;
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(closed, rtf.find_last_of('}'));
    // 210 mm is 210 / 25.4 * 1440 = 11905.5 twips, rounded to 11906; 297 mm gives 16838.
    EXPECT_NE(rtf.find("\\paperw11906\\paperh16838"), std::string::npos); // A4 in twips

    std::vector<size_t> at;
    const std::vector<QByteArray> pictures = Pictures(rtf, &at);
    ASSERT_EQ(pictures.size(), 3u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(rtf.substr(at[i], 20), "{\\pict\\jpegblip\\picw");
        if (i > 0) {
            const std::string between = rtf.substr(at[i - 1], at[i] - at[i - 1]);
            // Each page is its own picture, so a page break must come between one picture and the
            // next.
            EXPECT_NE(between.find("\\page"), std::string::npos) << "before picture " << i + 1;
        }
        const QImage page = QImage::fromData(pictures[i], "JPG");
        ASSERT_FALSE(page.isNull()) << "picture " << i + 1;
        EXPECT_NEAR(double(page.height()) / page.width(), 297.0 / 210.0, 0.005);
        // The width is 210 mm at kRtfPageDpi dots per inch, rounded as lround does.
        EXPECT_EQ(page.width(), int(std::lround(210 / 25.4 * kRtfPageDpi)));
    }
}

// The directory does not exist, so the write must fail, give an error text and leave no file
// behind.
TEST(RtfExport, AFailedWriteLeavesNoFile) {
    TThreePages pages;
    const std::string dir = ScratchDir("rtf-fail");
    const std::string path = dir + "/missing/report.rtf";
    QString error;
    EXPECT_FALSE(ExportRtf(pages.report, QString::fromStdString(path), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    // A null image codes to no bytes.
    EXPECT_TRUE(EncodeJpeg(QImage(), kRtfJpegQuality).isEmpty());
}

TEST(RtfExport, APagePictureIsCodedAsItsRgbCopyWouldBe) {
    // Every channel different, so that a channel taken from the wrong place shows.
    QImage page(97, 61, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) page.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x * y) & 255));
    page.setDotsPerMeterX(5906);
    page.setDotsPerMeterY(5906);
    const QByteArray coded = EncodeJpeg(page, kRtfJpegQuality);
    ASSERT_FALSE(coded.isEmpty());
    // Coding must not depend on the pixel format: the RGB888 and ARGB32 copies code to the same
    // bytes.
    EXPECT_EQ(coded, EncodeJpeg(page.convertToFormat(QImage::Format_RGB888), kRtfJpegQuality));
    EXPECT_EQ(coded, EncodeJpeg(page.convertToFormat(QImage::Format_ARGB32), kRtfJpegQuality));
}
