#include "platform/report/RtfExport.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

// The rows of a picture as the coder takes them (8-bit red, green and blue): the rows of an
// RGB888 picture as they are; a row of an RGB32 picture converted into one row of its own, so
// that a page picture never needs a second copy of itself.
class TJpegRows {
public:
    explicit TJpegRows(const QImage& image) : image(image) {
        if (image.format() == QImage::Format_RGB32) row.resize(size_t(image.width()) * 3);
    }
    JSAMPROW Row(int y) {
        if (row.empty()) return const_cast<JSAMPROW>(image.constScanLine(y));
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        unsigned char* out = row.data();
        for (int x = 0; x < image.width(); ++x) {
            *out++ = static_cast<unsigned char>(qRed(pixels[x]));
            *out++ = static_cast<unsigned char>(qGreen(pixels[x]));
            *out++ = static_cast<unsigned char>(qBlue(pixels[x]));
        }
        return row.data();
    }

private:
    const QImage& image;
    std::vector<unsigned char> row;
};

// Codes an RGB888 or RGB32 picture.
bool Code(const QImage& rgb, int quality, int dpi, TJpegOutput& out) {
    TJpegRows rows(rgb); // made before the jump point, so a failure never jumps over its life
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
        JSAMPROW row = rows.Row(int(info.next_scanline));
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
    // A page picture (RGB32) is coded row by row as it is; any other kind is converted first.
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return {};
    const int dpi = int(std::lround(rgb.dotsPerMeterX() * 0.0254));
    TJpegOutput out;
    if (!Code(rgb, std::clamp(quality, 0, 100), dpi, out) || !out.bytes) return {};
    return QByteArray(reinterpret_cast<const char*>(out.bytes), qsizetype(out.size));
}

namespace {

// The document written as the pages are drawn: each page coded as JPEG the moment it is
// finished and its picture let go, so that memory holds one page picture whatever the number
// of pages. The document opens with the first page's paper (the default paper when there is
// no page).
class TRtfPages : public TReportPageSink {
public:
    TRtfPages(QIODevice& out, double dpi) : out(out), pictures(dpi) {}

    QPainter* BeginPage(const TPaper& paper) override {
        EndPage();
        QPainter* painter = pictures.BeginPage(paper);
        if (!painter) Fail(QStringLiteral("a page could not be drawn"));
        open = painter != nullptr;
        return painter;
    }
    void EndPage() override {
        if (!open) return;
        open = false;
        pictures.EndPage();
        TPageImage page = std::move(pictures.Pages.back());
        pictures.Pages.clear();
        if (!failed) Page(page);
    }
    // Ends the document; false with the reason when a page could not be drawn, coded or written.
    bool Finish(QString* error) {
        EndPage();
        if (!started) Start(TPaper{});
        Put("}\n");
        if (failed && error) *error = reason;
        return !failed;
    }

private:
    void Start(const TPaper& first) {
        started = true;
        const QSizeF mm = first.OrientedMm();
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n";
        char text[200];
        std::snprintf(text, sizeof text, "\\paperw%ld\\paperh%ld\\margl0\\margr0\\margt0\\margb0%s\n",
                      Twips(mm.width()), Twips(mm.height()), first.Orientation == poLandscape ? "\\landscape" : "");
        rtf += text;
        rtf += "\\sectd" + SectionPaper(first) + "\n";
        Put(rtf);
    }
    void Page(const TPageImage& page) {
        if (page.Image.isNull()) return Fail(QStringLiteral("a page could not be drawn"));
        const QByteArray jpeg = EncodeJpeg(page.Image, kRtfJpegQuality);
        if (jpeg.isEmpty()) return Fail(QStringLiteral("a page could not be coded as JPEG"));
        QByteArray rtf;
        if (!started)
            Start(page.Paper);
        else if (SamePaper(page.Paper, last))
            rtf += "\\page\n";
        else
            rtf += "\\sect\\sectd" + SectionPaper(page.Paper) + "\n";
        last = page.Paper;
        const QSizeF mm = page.Paper.OrientedMm();
        char text[200];
        std::snprintf(text, sizeof text,
                      "{\\pard\\plain\\sl0\\sa0\\sb0{\\pict\\jpegblip\\picw%d\\pich%d\\picwgoal%ld\\pichgoal%ld",
                      page.Image.width(), page.Image.height(), Twips(mm.width()), Twips(mm.height()));
        rtf += text;
        AppendHex(rtf, jpeg);
        rtf += "\n}\\par}\n";
        Put(rtf);
    }
    void Put(const QByteArray& bytes) {
        if (!failed && out.write(bytes) != bytes.size()) Fail(out.errorString());
    }
    void Fail(const QString& why) {
        if (failed) return;
        failed = true;
        reason = why;
    }

    QIODevice& out;
    TImagePages pictures;
    bool open = false, started = false, failed = false;
    TPaper last;
    QString reason;
};

} // namespace

bool ExportRtf(TReportSource& report, const QString& path, QString* error, double dpi) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    TRtfPages pages(file, dpi);
    report.Render(pages);
    if (!pages.Finish(error)) return false; // the file is not put in place
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}
