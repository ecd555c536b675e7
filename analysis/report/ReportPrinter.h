// The program's printer and where a report goes when it prints: the printer chosen in the
// printer set-up, or the PDF file it names. A job that could not start leaves a Qt printer that
// takes no new settings ("Cannot be changed while printer is active"), so such a printer is
// replaced by a fresh one with the same settings before it is used again. A PDF is written whole
// or not at all: into a new file beside the chosen one, which replaces it only once every page
// is in, so a failed print leaves an older PDF of that name as it was. A print that fails says
// why, in words the user can act on.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

class QPagedPaintDevice;
class QPrinter;

class TReportPrinter {
public:
    ~TReportPrinter();

    // The printer: made on first use; renewed (same printer or PDF file, paper, copies, colour,
    // duplex and job name) when a job left it unable to take settings.
    QPrinter& Printer();

    // Draws the pages of a report (title: the job's name) onto the printer, or into the PDF file
    // the printer names. draw returns false when the device did not take the pages. Empty when
    // printed, else the cause: no printer and no PDF file, a PDF that cannot be written (with
    // the system's words for it), a printer that did not take the job.
    std::string Print(const QString& title, const std::function<bool(QPagedPaintDevice&)>& draw);

    // When the printer prints into a PDF that has no name yet (no printer is installed), names
    // it after the trace: its file name with ".pdf" in the trace's folder, or in the working
    // folder when the trace's folder does not exist or cannot be written. True when it did.
    bool ProposePdf(const std::string& traceName);

private:
    std::string PrintPdf(const QString& path, const QString& title,
                         const std::function<bool(QPagedPaintDevice&)>& draw);

    std::unique_ptr<QPrinter> printer;
};
