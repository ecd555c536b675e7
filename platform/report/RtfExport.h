// The RTF export of a report: every page drawn into a picture, coded as JPEG and written into
// an RTF document of our own, one picture per page, pages separated by page breaks and each
// section on its page's paper (sizes in twips). The file is written whole or not at all.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "platform/report/ReportPages.h"

// JPEG quality of the page pictures (0 to 100).
inline constexpr int kRtfJpegQuality = 85;
// Dots per inch of the page pictures.
inline constexpr double kRtfPageDpi = 150.0;

// The picture as JPEG bytes at that quality (libjpeg); empty for a null picture or when the
// coder fails.
QByteArray EncodeJpeg(const QImage& image, int quality);
// Draws every page of the report at dpi and writes the RTF document to path (a temporary file
// renamed over it once written), each page coded as it is drawn: memory holds one page picture
// whatever the number of pages. false with a reason when a page cannot be drawn or coded or the
// file cannot be written; an existing file then stays as it was.
bool ExportRtf(TReportSource& report, const QString& path, QString* error, double dpi = kRtfPageDpi);
