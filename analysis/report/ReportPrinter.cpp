/*
 * Owns one QPrinter, made on first use and replaced by Renewed when it is not Idle. It sends a
 * report either to that printer or, for PDF output, to PrintPdf, which writes through
 * WriteWholeFile with a QPdfWriter on the descriptor it is given. PrintPdf reads the member
 * printer directly, so Printer() must already have run, as Print ensures. Results are texts, empty
 * on success.
 */
#include "analysis/report/ReportPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <cerrno>
#include <cstring>

#include "model/FileWrite.h"

namespace {

// Returned when the output is PDF but no file name has been set, since there is then nowhere to
// print.
const char kNoPrinterCause[] = "No printer is installed and no PDF file is chosen: choose \"Print to File (PDF)\" "
                               "and the file's name in File > Print Setup...";

// A printer with the settings of old, which a failed job left unable to take new ones.
std::unique_ptr<QPrinter> Renewed(const QPrinter& old) {
    // A native printer keeps its name and any other format becomes PDF; the file name is copied
    // only when one is set, and the other settings are copied one by one.
    auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (old.outputFormat() == QPrinter::NativeFormat)
        fresh->setPrinterName(old.printerName());
    else
        fresh->setOutputFormat(QPrinter::PdfFormat);
    if (!old.outputFileName().isEmpty()) fresh->setOutputFileName(old.outputFileName());
    fresh->setPageLayout(old.pageLayout());
    fresh->setFullPage(old.fullPage());
    fresh->setCopyCount(old.copyCount());
    fresh->setCollateCopies(old.collateCopies());
    fresh->setPageOrder(old.pageOrder());
    fresh->setColorMode(old.colorMode());
    fresh->setDuplex(old.duplex());
    fresh->setDocName(old.docName());
    fresh->setCreator(old.creator());
    return fresh;
}

} // namespace

TReportPrinter::~TReportPrinter() = default;

QPrinter& TReportPrinter::Printer() {
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    else if (printer->printerState() != QPrinter::Idle)
        printer = Renewed(*printer); // no job of ours runs between two calls: a job that failed left it so
    return *printer;
}

std::string TReportPrinter::Print(const QString& title, const std::function<bool(QPagedPaintDevice&)>& draw) {
    QPrinter& p = Printer();
    // PDF output is not drawn onto p; it goes through PrintPdf, which writes the file itself.
    if (p.outputFormat() == QPrinter::PdfFormat) {
        if (p.outputFileName().isEmpty()) return kNoPrinterCause;
        return PrintPdf(p.outputFileName(), title, draw);
    }
    if (draw(p)) return std::string();
    return "The printer \"" + p.printerName().toStdString() + "\" did not take the report.";
}

std::string TReportPrinter::PrintPdf(const QString& path, const QString& title,
                                     const std::function<bool(QPagedPaintDevice&)>& draw) {
    // Holds only because Print called Printer() before this.
    const QPrinter& settings = *printer;
    bool drawn = true;
    QString fileError;
    // A non-zero return from the callback fails the write. The callback returns EIO for every
    // failure of its own, and records in drawn or fileError which kind it was.
    const int err = WriteWholeFile(QFile::encodeName(path).toStdString(), [&](int fd) {
        QFile file;
        // With DontCloseHandle, QFile leaves the descriptor open, so closing it stays with
        // WriteWholeFile.
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            fileError = file.errorString();
            return EIO;
        }
        {
            // The writer goes out of scope before the file is flushed and checked.
            QPdfWriter writer(&file);
            writer.setResolution(settings.resolution());
            writer.setTitle(title);
            writer.setCreator(settings.creator());
            drawn = draw(writer);
        }
        // A draw failure leaves fileError empty; the caller tells this case apart by drawn.
        if (!drawn) return EIO;
        if (!file.flush() || file.error() != QFileDevice::NoError) {
            fileError = file.errorString();
            return EIO;
        }
        return 0;
    });
    if (err == 0) return std::string();
    if (!drawn) return "The PDF file " + path.toStdString() + " could not be made.";
    // Qt's text is used when the file reported one; otherwise strerror of the code that
    // WriteWholeFile returned.
    const std::string reason = fileError.isEmpty() ? std::string(std::strerror(err)) : fileError.toStdString();
    return "The PDF file " + path.toStdString() + " cannot be written: " + reason + ".";
}

bool TReportPrinter::ProposePdf(const std::string& traceName) {
    QPrinter& p = Printer();
    // Only an unnamed PDF output with a known trace gets a name; an existing name is never
    // overwritten.
    if (traceName.empty() || p.outputFormat() != QPrinter::PdfFormat || !p.outputFileName().isEmpty()) return false;
    const QFileInfo trace(QString::fromLocal8Bit(traceName.c_str()));
    const QFileInfo folder(trace.absolutePath());
    const QString dir = folder.isDir() && folder.isWritable() ? folder.absoluteFilePath() : QDir::currentPath();
    // Example: "/data/a.b.sor" in a writable /data gives "/data/a.b.pdf", because completeBaseName
    // drops only the last suffix.
    p.setOutputFileName(QDir(dir).filePath(trace.completeBaseName() + QStringLiteral(".pdf")));
    return true;
}
