// Where the pages of a report go: one render function draws every page through a page sink,
// and the sinks put the pages on a paged device (a printer, a PDF writer, the print preview) or
// into pictures at a chosen resolution (for the RTF export). A sink hands out one painter per
// page whose units are design pixels (96 per inch) from the paper's top-left corner.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSizeF>
#include <memory>
#include <vector>

class QPagedPaintDevice;

enum TPageOrientation : int { poPortrait = 0, poLandscape = 1 };

// The paper of a page: its size as it stands in portrait, and how it is turned.
struct TPaper {
    double WidthMm = 210.0;
    double HeightMm = 297.0;
    TPageOrientation Orientation = poPortrait;
    // Width and height as the page is printed (turned for landscape).
    QSizeF OrientedMm() const;
};

// Design pixels per inch: positions and sizes of bands and components are given in these.
inline constexpr double kDesignDpi = 96.0;
inline double MmToDesign(double mm) { return mm * kDesignDpi / 25.4; }
inline double DesignToMm(double px) { return px * 25.4 / kDesignDpi; }

class TReportPageSink {
public:
    virtual ~TReportPageSink() = default;
    // Starts the next page on that paper: a painter in design pixels from the paper's corner, or
    // null when the device refuses the page (the job could not start).
    virtual QPainter* BeginPage(const TPaper& paper) = 0;
    virtual void EndPage() = 0;
};

// Anything that draws pages: a band report, or several one after the other.
class TReportSource {
public:
    virtual ~TReportSource() = default;
    // Draws every page into the sink; false when the sink refused a page (drawing stopped).
    virtual bool Render(TReportPageSink& sink) = 0;
    // The paper of the first page, for devices that need it before drawing starts.
    virtual TPaper FirstPaper() = 0;
    // The name of the print job.
    virtual QString Title() = 0;
};

// Pages onto a paged device (a QPdfWriter, a QPrinter set to print the full page). Each page
// takes its paper with no margins; the painter ends when the sink does.
class TPagedDevicePages : public TReportPageSink {
public:
    explicit TPagedDevicePages(QPagedPaintDevice& device) : device(device) {}
    ~TPagedDevicePages() override;
    QPainter* BeginPage(const TPaper& paper) override;
    void EndPage() override {}
    // Ends the painter (the job goes to the device); false when the device reports a failure.
    bool Finish();
    int PageCount() const { return pages; }

private:
    QPagedPaintDevice& device;
    QPainter painter;
    int pages = 0;
};

// Each page as a picture of the paper at dpi dots per inch, white where nothing is drawn.
struct TPageImage {
    QImage Image;
    TPaper Paper;
};
class TImagePages : public TReportPageSink {
public:
    explicit TImagePages(double dpi) : dpi(dpi) {}
    QPainter* BeginPage(const TPaper& paper) override;
    void EndPage() override;
    std::vector<TPageImage> Pages;

private:
    double dpi;
    std::unique_ptr<QPainter> painter;
};

// Every page of the report as a picture at dpi.
std::vector<TPageImage> RenderPageImages(TReportSource& report, double dpi);
// Every page onto the device (a PDF writer): false when the device refused a page.
bool RenderToDevice(TReportSource& report, QPagedPaintDevice& device);
