#include "platform/report/ReportPages.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <cmath>
#include <cstdlib>
#include <sys/mman.h>

namespace {

QPageLayout PageLayout(const TPaper& paper) {
    const QPageSize size(QSizeF(paper.WidthMm, paper.HeightMm), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, paper.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

} // namespace

QSizeF TPaper::OrientedMm() const {
    return Orientation == poLandscape ? QSizeF(HeightMm, WidthMm) : QSizeF(WidthMm, HeightMm);
}

TPagedDevicePages::~TPagedDevicePages() { Finish(); }

bool TPagedDevicePages::Finish() { return !painter.isActive() || painter.end(); }

QPainter* TPagedDevicePages::BeginPage(const TPaper& paper) {
    device.setPageLayout(PageLayout(paper));
    if (pages == 0) {
        if (!painter.begin(&device)) return nullptr;
    } else if (!painter.isActive() || !device.newPage()) {
        return nullptr;
    }
    ++pages;
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The device's own resolution: the page's corner is the paper's, as the layout has no margins.
    painter.scale(device.logicalDpiX() / kDesignDpi, device.logicalDpiY() / kDesignDpi);
    return &painter;
}

namespace {

// A white-to-be RGB32 picture of width x height pixels. A page picture at 150 dpi is some 9 MB,
// and the first touch of each small memory page of it costs more than drawing the page (tens of
// microseconds each on a virtual machine): its memory is asked for in whole huge pages, which
// the kernel gives where it can (a hint; it may give small pages all the same).
QImage NewPagePicture(int width, int height) {
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(height);
    constexpr size_t kHugePage = size_t(2) << 20;
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = bytes < kHugePage ? nullptr : std::aligned_alloc(kHugePage, rounded);
    if (!memory) return QImage(width, height, QImage::Format_RGB32);
    madvise(memory, rounded, MADV_HUGEPAGE);
    return QImage(
        static_cast<uchar*>(memory), width, height, bytesPerLine, QImage::Format_RGB32,
        [](void* data) { std::free(data); }, memory);
}

} // namespace

QPainter* TImagePages::BeginPage(const TPaper& paper) {
    painter.reset();
    const QSizeF mm = paper.OrientedMm();
    const int width = std::max(1, int(std::lround(mm.width() / 25.4 * dpi)));
    const int height = std::max(1, int(std::lround(mm.height() / 25.4 * dpi)));
    // The picture is made in its place in the list: a copy held anywhere else would make the
    // painter copy the whole picture before its first stroke.
    Pages.push_back({NewPagePicture(width, height), paper});
    QImage& image = Pages.back().Image;
    if (image.isNull()) {
        Pages.pop_back();
        return nullptr;
    }
    image.fill(Qt::white);
    const int dotsPerMetre = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    painter = std::make_unique<QPainter>(&image);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->scale(dpi / kDesignDpi, dpi / kDesignDpi);
    return painter.get();
}

void TImagePages::EndPage() { painter.reset(); }

std::vector<TPageImage> RenderPageImages(TReportSource& report, double dpi) {
    TImagePages pages(dpi);
    report.Render(pages);
    pages.EndPage();
    return std::move(pages.Pages);
}

bool RenderToDevice(TReportSource& report, QPagedPaintDevice& device) {
    TPagedDevicePages pages(device);
    const bool drawn = report.Render(pages);
    return pages.Finish() && drawn;
}
