// Showing and printing a report with the platform's printing: the print preview dialog over a
// printer (maximised, the whole page in view, drawn again whenever it asks), and printing
// every page on a printer. The only unit of the report engine that uses widgets.
#pragma once

class QPrinter;
class QWidget;
class TReportSource;

// Shows the report's pages in the print preview dialog on printer and returns when the user
// closes it (printing from the dialog prints on printer).
void PreviewReport(TReportSource& report, QPrinter& printer, QWidget* parent = nullptr);
// Prints every page on printer (its whole paper, no margins of its own); false when the printer
// would not start the job or reported a failure.
bool PrintReportPages(TReportSource& report, QPrinter& printer);
