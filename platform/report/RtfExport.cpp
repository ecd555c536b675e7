#include "platform/report/RtfExport.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// libjpeg reports a failure through error_exit, which must not return: it jumps back to the
// coder, which then gives up.
struct TJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<TJpegError*>(info->err)->jump, 1); }

void JpegMessage(j_common_ptr) {} // warnings are not printed

// What the coder fills, kept out of the frame that a failure jumps back into.
struct TJpegOutput {
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    ~TJpegOutput() { std::free(bytes); }
};

bool Code(const QImage& rgb, int quality, int dpi, TJpegOutput& out) {
    jpeg_compress_struct info{};
    TJpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFailed;
    error.manager.output_message = JpegMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out.bytes, &out.size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (dpi > 0 && dpi <= 65535) {
        info.density_unit = 1; // dots per inch
        info.X_density = info.Y_density = UINT16(dpi);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

long Twips(double mm) { return std::lround(mm / 25.4 * 1440.0); }

void AppendHex(QByteArray& rtf, const QByteArray& bytes) {
    static const char digits[] = "0123456789abcdef";
    QByteArray hex;
    hex.reserve(bytes.size() * 2 + bytes.size() / 64 + 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i % 64 == 0) hex += '\n';
        const auto b = static_cast<unsigned char>(bytes[i]);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    rtf += hex;
}

QByteArray SectionPaper(const TPaper& paper) {
    const QSizeF mm = paper.OrientedMm();
    char text[160];
    std::snprintf(text, sizeof text, "\\pgwsxn%ld\\pghsxn%ld\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0%s",
                  Twips(mm.width()), Twips(mm.height()), paper.Orientation == poLandscape ? "\\lndscpsxn" : "");
    return text;
}

bool SamePaper(const TPaper& a, const TPaper& b) {
    return a.WidthMm == b.WidthMm && a.HeightMm == b.HeightMm && a.Orientation == b.Orientation;
}

} // namespace

QByteArray EncodeJpeg(const QImage& image, int quality) {
    if (image.isNull()) return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return {};
    const int dpi = int(std::lround(rgb.dotsPerMeterX() * 0.0254));
    TJpegOutput out;
    if (!Code(rgb, std::clamp(quality, 0, 100), dpi, out) || !out.bytes) return {};
    return QByteArray(reinterpret_cast<const char*>(out.bytes), qsizetype(out.size));
}

QByteArray RtfDocument(const std::vector<TPageImage>& pages) {
    const TPaper first = pages.empty() ? TPaper{} : pages.front().Paper;
    const QSizeF firstMm = first.OrientedMm();
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n";
    char text[200];
    std::snprintf(text, sizeof text, "\\paperw%ld\\paperh%ld\\margl0\\margr0\\margt0\\margb0%s\n",
                  Twips(firstMm.width()), Twips(firstMm.height()),
                  first.Orientation == poLandscape ? "\\landscape" : "");
    rtf += text;
    rtf += "\\sectd" + SectionPaper(first) + "\n";
    for (size_t i = 0; i < pages.size(); ++i) {
        const TPageImage& page = pages[i];
        if (i > 0) {
            if (SamePaper(page.Paper, pages[i - 1].Paper))
                rtf += "\\page\n";
            else
                rtf += "\\sect\\sectd" + SectionPaper(page.Paper) + "\n";
        }
        const QByteArray jpeg = EncodeJpeg(page.Image, kRtfJpegQuality);
        if (jpeg.isEmpty()) return {};
        const QSizeF mm = page.Paper.OrientedMm();
        std::snprintf(text, sizeof text,
                      "{\\pard\\plain\\sl0\\sa0\\sb0{\\pict\\jpegblip\\picw%d\\pich%d\\picwgoal%ld\\pichgoal%ld",
                      page.Image.width(), page.Image.height(), Twips(mm.width()), Twips(mm.height()));
        rtf += text;
        AppendHex(rtf, jpeg);
        rtf += "\n}\\par}\n";
    }
    rtf += "}\n";
    return rtf;
}

bool ExportRtf(TReportSource& report, const QString& path, QString* error, double dpi) {
    const std::vector<TPageImage> pages = RenderPageImages(report, dpi);
    for (const TPageImage& page : pages)
        if (page.Image.isNull()) {
            if (error) *error = QStringLiteral("a page could not be drawn");
            return false;
        }
    const QByteArray rtf = RtfDocument(pages);
    if (rtf.isEmpty()) {
        if (error) *error = QStringLiteral("a page could not be coded as JPEG");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}
