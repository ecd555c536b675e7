#include "platform/report/ReportPreview.h"

#include <QAction>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

#include "platform/report/ReportPages.h"

namespace {

// The printer takes the report's name and first paper; the painter starts at the paper's corner.
void PreparePrinter(TReportSource& report, QPrinter& printer) {
    printer.setFullPage(true);
    printer.setDocName(report.Title());
    const TPaper paper = report.FirstPaper();
    printer.setPageOrientation(paper.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

} // namespace

void PreviewReport(TReportSource& report, QPrinter& printer, QWidget* parent) {
    PreparePrinter(report, printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(report.Title());
    // The dialog asks for the pages when it opens and again after each change of its set-up;
    // every generation starts the report afresh.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&report](QPrinter* target) {
        target->setFullPage(true);
        RenderToDevice(report, *target);
    });
    // The whole page in view: the dialog's own "fit page" command, so that its tool bar shows it.
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) view->setZoomMode(QPrintPreviewWidget::FitInView);
    for (QAction* action : dialog.findChildren<QAction*>())
        if (action->isCheckable() && action->text() == QPrintPreviewDialog::tr("Fit page")) action->trigger();
    // The whole screen: maximised where a window manager does that, and given the screen's
    // free area itself, so that a desktop without one shows more than the dialog's least size.
    if (QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())
        dialog.setGeometry(screen->availableGeometry());
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

bool PrintReportPages(TReportSource& report, QPrinter& printer) {
    PreparePrinter(report, printer);
    return RenderToDevice(report, printer);
}
