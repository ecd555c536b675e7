#include "platform/report/ReportPages.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <cmath>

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

QPainter* TImagePages::BeginPage(const TPaper& paper) {
    painter.reset();
    const QSizeF mm = paper.OrientedMm();
    const int width = std::max(1, int(std::lround(mm.width() / 25.4 * dpi)));
    const int height = std::max(1, int(std::lround(mm.height() / 25.4 * dpi)));
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return nullptr;
    image.fill(Qt::white);
    const int dotsPerMetre = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    Pages.push_back({image, paper});
    painter = std::make_unique<QPainter>(&Pages.back().Image);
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
