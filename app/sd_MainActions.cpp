// The main window's commands: the dispatch of every action by its handler, the forwarding of the
// trace commands to the active trace window, the update rules, and the window's own commands.
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrintDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "analysis/batch/BatchProtocol.h"
#include "analysis/batch/Refbatch.h"
#include "analysis/batch/sd_Batch.h"
#include "analysis/report/ModulePrint.h"
#include "analysis/report/sd_PrintR.h"
#include "app/base/DialogTexts.h"
#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "app/base/SettingsReport.h"
#include "app/base/TraceFileNames.h"
#include "app/base/Vcl_util.h"
#include "app/dialogs/sd_About.h"
#include "app/dialogs/sd_Color.h"
#include "app/dialogs/sd_Prefs.h"
#include "app/MainActionList.h"
#include "app/MainDevice.h"
#include "app/PrintChoice.h"
#include "app/sd_Child.h"
#include "app/sd_Main.h"
#include "host/abi/DevInfo.h"
#include "host/abi/MeasParams.h"
#include "host/device/OTDR.h"
#include "host/forms/QtWorkerWait.h"
#include "host/forms/sd_Conn.h"
#include "host/forms/sd_Port.h"
#include "host/forms/sd_SetQX.h"
#include "host/forms/sd_Setup.h"
#include "host/modules/Modules.h"
#include "model/LogFile.h"

namespace {

// A proxy takes the look and the tag of the command it imitates. The shortcut stays with the
// command itself: one key on two actions of a window would start neither.
void CopyAction(const TAction* source, TAction* proxy) {
    proxy->setText(source->text());
    proxy->setEnabled(source->isEnabled());
    proxy->setCheckable(source->isCheckable());
    proxy->setChecked(source->isChecked());
    proxy->setToolTip(source->toolTip());
    proxy->setStatusTip(source->statusTip());
    proxy->SetImage(source->Image);
    proxy->setVisible(source->isVisible());
    proxy->Tag = source->Tag;
}

QList<QKeySequence> EnterKeys() { return {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}; }

} // namespace

void TfrmMain::ConnectActions() {
    for (TAction* a : ActionList->Actions) connect(a, &QAction::triggered, this, [this, a] { ActionExecute(a); });
    // The window menu lists the trace windows after its commands, the active one checked.
    QMenu* windowMenu = ActionList->Menus["mnWindow"];
    connect(windowMenu, &QMenu::aboutToShow, this, [this, windowMenu] {
        for (QAction* a : windowMenu->actions())
            if (a->property("windowItem").toBool()) {
                windowMenu->removeAction(a);
                a->deleteLater();
            }
        const QList<QMdiSubWindow*> windows = MdiArea->subWindowList();
        if (windows.isEmpty()) return;
        QAction* separator = windowMenu->addSeparator();
        separator->setProperty("windowItem", true);
        int number = 0;
        for (QMdiSubWindow* w : windows) {
            QAction* item = windowMenu->addAction(QStringLiteral("&%1 %2").arg(++number).arg(w->windowTitle()));
            item->setProperty("windowItem", true);
            item->setCheckable(true);
            item->setChecked(w == MdiArea->activeSubWindow());
            connect(item, &QAction::triggered, this, [this, w] {
                if (w->isMinimized()) w->showNormal();
                MdiArea->setActiveSubWindow(w);
            });
        }
    });
    // Space and a double click on the trace list select that trace.
    connect(lbxRefList, &QListWidget::itemDoubleClicked, this,
            [this] { ActionExecute(ActionList->Find("actCmpRefSelect")); });
    lbxRefList->installEventFilter(this);
}

void TfrmMain::ActionExecute(TAction* action) {
    if (!action || closed) return;
    const TActionHandler handler = action->Def ? action->Def->Handler : ahProxy;
    switch (handler) {
    case ahProxy:
    case ahProxyNoUpdate: ChildActionProxyExecute(action); break;
    case ahFileOpen: FileOpen(); break;
    case ahFilePrintSetup: FilePrintSetup(); break;
    case ahFileExit: FileExit(); break;
    case ahZoomXSelect:
    case ahZoomYSelect: ZoomSelectExecute(action); break;
    case ahMeasStart: MeasStart(action); break;
    case ahMeasStop: MeasStop(); break;
    case ahMeasSetup: MeasSetup(); break;
    case ahMeasProxy: MeasProxy(action); break;
    case ahMeasQuickStop: MeasStopQuick(); break;
    case ahCmpRefListUpDown: CmpRefListUpDown(action); break;
    case ahSetupPort: SetupPort(); break;
    case ahSetupColors: SetupColors(); break;
    case ahSetupPreferences: SetupPreferences(); break;
    case ahWindow: Window(action); break;
    case ahHelp: HelpExecute(); break;
    case ahNone: break;
    case ahHelpAbout: HelpAbout(); break;
    case ahBatch: actBatchExecute(action); break;
    case ahBatchAddMode: actBatchAddModeExecute(action); break;
    }
    UpdateActions();
}

TMainActionContext TfrmMain::ActionContext() const {
    TMainActionContext context;
    context.ChildCount = ChildCount();
    context.Connected = Connected != 0;
    context.Measuring = Measuring != 0;
    context.FastRun = MeasRunIsFast();
    context.ZoomHorzValue = Preferences.ZoomHorzValue;
    context.ZoomVertValue = Preferences.ZoomVertValue;
    context.Add2BatchMode = Preferences.Add2BatchMode;
    context.BatchCount = BatchList ? BatchList->GetCount() : 0;
    context.HelpFile = !FilePartOf(HelpFile).empty();
    // The measurement run and set-up, the preferences and colours dialogs and the about box are
    // not part of this build yet: their commands stay disabled until they are.
    return context;
}

void TfrmMain::UpdateActions() {
    if (closed || updating || !ActionList) return;
    updating = true;
    const TMainActionContext context = ActionContext();
    for (TAction* a : ActionList->Actions) {
        switch (a->Def->Update) {
        case auProxy: ChildActionProxyUpdate(a); break;
        case auMeasProxy: MeasProxyUpdate(a); break;
        default: {
            TActionState state{a->isEnabled(), a->isChecked()};
            MainActionUpdate(*a->Def, context, state);
            a->setEnabled(state.Enabled);
            if (a->isCheckable()) a->setChecked(state.Checked);
        }
        }
    }
    if (Modules && Modules->Util) Modules->Util->UpdateEnabled();
    updating = false;
}

TfrmChild* TfrmMain::CommandWindow() const {
    if (children.empty()) return nullptr;
    return active ? active : children.front();
}

void TfrmMain::ChildActionProxyExecute(TAction* action) {
    TfrmChild* child = CommandWindow();
    if (!child) return;
    try {
        child->DoAction(action);
    } catch (...) {
        // A failed command simply has no effect.
    }
}

void TfrmMain::ChildActionProxyUpdate(TAction* action) {
    TfrmChild* child = CommandWindow();
    if (!child) {
        action->setEnabled(false);
        return;
    }
    try {
        child->UpdateActionState(action);
    } catch (...) {
    }
}

void TfrmMain::ShowFullToolbar(bool full) {
    ActionList->ToolBar->setVisible(full);
    ActionList->ToolBarSmall->setVisible(!full);
    for (const char* menu : {"mnMode", "mnCmp", "mnZoom", "mnWindow"})
        ActionList->Menus[menu]->menuAction()->setVisible(full);
}

bool TfrmMain::FullToolbarShown() const { return ActionList->Menus.at("mnWindow")->menuAction()->isVisible(); }

// ---- files ---------------------------------------------------------------------------------------

void TfrmMain::FileOpen() {
    SetRefBoxKeys(false);
    std::string name;
    if (Modules->Files->ExecuteOpenDialog(name) > 0) OpenFile(name);
    SetRefBoxKeys(true);
}

void TfrmMain::FilePrintSetup() {
    // The printer the reports print on (the report builder keeps it): printer, paper and its
    // properties, or printing into a PDF file.
    TModulePrint* print = Modules ? Modules->Print : nullptr;
    if (!print) return;
    SetRefBoxKeys(false);
    // Set up for the active window's trace: a PDF chosen for another trace takes its name, and
    // without a printer the PDF is proposed in the trace's folder. The job is named after the
    // trace's file, never its whole path, as the dialog names the PDF it proposes after the job.
    std::string trace;
    if (TfrmChild* child = ActiveChild(); child && child->RefList->GetCount() > 0)
        trace = child->RefList->GetRef(0)->FileName.c_str();
    QPrinter& printer = print->Printer();
    printer.setDocName(QFileInfo(trace.empty() ? printer.docName() : QString::fromLocal8Bit(trace.c_str())).fileName());
    bool proposed = false;
    if (!trace.empty()) {
        print->FollowTrace(trace);
        proposed = print->Output().ProposePdf(trace);
    }
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // The dialog only sets the printer up: its button says OK, not Print (set again once it
    // shows, should the dialog name it anew as it fills itself).
    auto nameOk = [&dialog] {
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
                ok->setText(QString::fromStdString(DialogTextUtf8(1000)));
    };
    nameOk();
    QTimer::singleShot(0, &dialog, nameOk);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted && !trace.empty()) print->OutputTrace = trace;
    // The choice taken is kept for the next start.
    if (accepted) {
        TPrintChoice choice;
        if (printer.outputFormat() == QPrinter::PdfFormat) {
            choice.Pdf = QFile::encodeName(printer.outputFileName()).toStdString();
            choice.Trace = print->OutputTrace;
        } else {
            choice.Printer = printer.printerName().toStdString();
        }
        const std::string iniPath = AppFile("ref_user.ini");
        ReportSettingsSave(SavePrintChoice(iniPath, choice), iniPath);
    }
    // A proposal the user did not take is withdrawn.
    if (!accepted && proposed) printer.setOutputFileName(QString());
    SetRefBoxKeys(true);
}

void TfrmMain::RestorePrintChoice() {
    TModulePrint* print = Modules ? Modules->Print : nullptr;
    const TPrintChoice choice = LoadPrintChoice(AppFile("ref_user.ini"));
    if (!print || choice.Empty()) return;
    QPrinter& printer = print->Printer();
    if (!choice.Pdf.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QFile::decodeName(QByteArray::fromStdString(choice.Pdf)));
        print->OutputTrace = choice.Trace;
    } else if (QPrinterInfo::availablePrinterNames().contains(QString::fromStdString(choice.Printer))) {
        printer.setPrinterName(QString::fromStdString(choice.Printer));
    }
}

void TfrmMain::FileExit() { close(); }

// ---- zoom steps, trace list, windows, help ---------------------------------------------------------

void TfrmMain::ZoomSelectExecute(TAction* action) {
    const bool horizontal = action->Def->Handler == ahZoomXSelect;
    (horizontal ? Preferences.ZoomHorzValue : Preferences.ZoomVertValue) = action->Tag;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TRefBox* box = (*it)->RefBox;
        if (horizontal)
            box->ZoomScaleLargeHorz = action->Tag;
        else
            box->ZoomScaleLargeVert = action->Tag;
    }
}

void TfrmMain::CmpRefListUpDown(TAction* action) {
    const int row = lbxRefList->currentRow();
    if (action->Tag == 510 && row > 0) lbxRefList->setCurrentRow(row - 1);
    if (action->Tag == 511 && row + 1 < lbxRefList->count()) lbxRefList->setCurrentRow(row + 1);
}

void TfrmMain::Window(TAction* action) {
    switch (action->Tag) {
    case 801: MdiArea->cascadeSubWindows(); break;
    case 802: MdiArea->tileSubWindows(); break;
    case 803: {
        // The minimised windows in a row along the bottom of the area.
        int x = 0;
        const int bottom = MdiArea->viewport()->height();
        for (QMdiSubWindow* w : MdiArea->subWindowList()) {
            if (!w->isMinimized()) continue;
            w->move(x, bottom - w->height());
            x += w->width();
        }
        break;
    }
    case 804: ShowWindowList(this); break;
    default: break;
    }
}

void TfrmMain::HelpExecute() {
    // The help file is the program's folder + text 5; built in, text 5 is empty: no help.
    if (FilePartOf(HelpFile).empty()) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(HelpFile.c_str())));
}

void TfrmMain::HelpAbout() {
    SetRefBoxKeys(false);
    {
        TfrmAbout about(this);
        about.exec();
    }
    SetRefBoxKeys(true);
}

// ---- set-up ----------------------------------------------------------------------------------------

void TfrmMain::SetupPort() {
    TfrmPort dialog(this, DeviceLink(), AppFile("Vantrel.ini"));
    dialog.exec();
}

void TfrmMain::SetupColors() {
    SetRefBoxKeys(false);
    {
        TfrmSetupColors dialog(this, AppFile("ref_user.ini"));
        dialog.Colors.Assign(Colors);
        if (dialog.exec() == mrOk) TakeColors(dialog.Colors);
    }
    SetRefBoxKeys(true);
}

void TfrmMain::SetupPreferences() {
    SetRefBoxKeys(false);
    {
        TfrmPreferences dialog(this, AppDir, AppFile("ref_user.ini"), Modules.get());
        dialog.Preferences.Assign(Preferences);
        if (dialog.exec() == mrOk) TakePreferences(dialog.Preferences);
    }
    SetRefBoxKeys(true);
}

void TfrmMain::TakePreferences(const TRefPreferences& preferences) {
    Preferences.Assign(preferences);
    ApplyLanguage();
    UpdateUnitLabels(0);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        (*it)->RefreshReadouts(false);
        (*it)->ApplyPreferences();
    }
    Modules->Files->SetSaveAsExSetup(Preferences.SaveAsExSetupFile.c_str());
    setAcceptDrops(Preferences.EnableFilesDrop != 0);
}

void TfrmMain::TakeColors(const TRefColors& colors) {
    Colors.Assign(colors);
    for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->ApplyColors();
}

// ---- batch -------------------------------------------------------------------------------------------

void TfrmMain::actBatchExecute(TAction* action) {
    switch (action->Tag) {
    case 1100:
    case 1101: {
        TModulePrint* print = Modules ? Modules->Print : nullptr;
        if (!print) return;
        TfrmPrintR form(ProtocolListOf(*BatchList));
        if (action->Tag == 1100) {
            form.Preview(print->Printer(), this);
        } else if (const std::string cause = print->Output().Print(
                       form.QCReport.Title(), [&form](QPagedPaintDevice& device) { return form.Print(device); });
                   !cause.empty()) {
            TellPrintFailure(cause);
        }
        break;
    }
    case 1106: {
        SetRefBoxKeys(false);
        int result;
        {
            TfrmBatch dialog(this, BatchList.get(), TBatchDataList::kDefaultTitleCount);
            result = dialog.exec();
        }
        if (result == 8) {
            // The list's traces open in windows of their own; the automatic mode would add them
            // to the list once more.
            if (Preferences.Add2BatchMode == 1103) Preferences.Add2BatchMode = 1104;
            std::vector<std::string> files;
            for (const TBatchData* entry : BatchList->GetItems()) files.emplace_back(entry->GetRef()->FileName.c_str());
            for (const std::string& file : files) OpenFile(file);
        }
        SetRefBoxKeys(true);
        break;
    }
    case 1107: {
        const int answer = Prompter().MessageBox("Добавить все открытые файлы в список?", "?", piQuestion, pbYesNo);
        if (answer != prYes) return;
        // The current trace of every window, the last one first, without analysis.
        for (auto it = children.rbegin(); it != children.rend(); ++it) AddToBatch((*it)->CurrentRef(), nullptr, false);
        break;
    }
    case 1108: {
        SetRefBoxKeys(false);
        QFileDialog* dialog = RtfSaveDialog();
        const bool chosen = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
        SetRefBoxKeys(true);
        if (!chosen) return;
        std::string name = QFile::encodeName(dialog->selectedFiles().first()).toStdString();
        if (name.find(".rtf") == std::string::npos) name += ".rtf";
        TfrmPrintR form(ProtocolListOf(*BatchList));
        QString error;
        if (!form.ExportRtf(QFile::decodeName(name.c_str()), &error)) {
            LogError('M', "error writing report:", (name + ": " + error.toStdString()).c_str());
            Prompter().MessageBox(WriteErrorText(name), DialogTextUtf8(3001), piError, pbOk);
        }
        break;
    }
    default: break;
    }
}

QFileDialog* TfrmMain::RtfSaveDialog() {
    if (rtfSaveDialog) return rtfSaveDialog;
    rtfSaveDialog = new QFileDialog(this);
    rtfSaveDialog->setObjectName(QStringLiteral("dlgRTFSave"));
    rtfSaveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    rtfSaveDialog->setNameFilter(QStringLiteral("Ref List (*.rtf)"));
    rtfSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    rtfSaveDialog->setFileMode(QFileDialog::AnyFile);
    return rtfSaveDialog;
}

void TfrmMain::actBatchAddModeExecute(TAction* action) { Preferences.Add2BatchMode = action->Tag; }

// ---- measurement ------------------------------------------------------------------------------------

void TfrmMain::MeasSetup() {
    if (!Connected && !ConnectTried) ConnectDevice();
    if (!Otdr || !LenUnit) return;
    SetRefBoxKeys(false);
    int result = mrCancel;
    {
        // A running measurement's thread is inside the measurement library: the dialog then
        // makes its own estimates. What OK writes is read only when the next run starts.
        const bool measuring = Measuring != 0;
        std::unique_ptr<TMeasSetupForm> dialog;
        if (Otdr->Model > 200)
            dialog = std::make_unique<TfrmMeasSetup>(this, *Otdr, *LenUnit, measuring);
        else
            dialog = std::make_unique<TfrmMeasSetupQX>(this, *Otdr, *LenUnit, measuring);
        result = dialog->exec();
    }
    if (result == mrOk) {
        // What the runs write back into the measurement file after each run comes from the
        // choice tables the dialog chose from, not from those read at the connection.
        if (Connected) Parameters = std::make_unique<TArrayParameters>(Otdr->Model, Otdr->ParamFile.c_str());
        StateChanged(2);
    }
    SetRefBoxKeys(true);
}

TDeviceWindowLink TfrmMain::DeviceLink() {
    TDeviceWindowLink link;
    link.DeviceConnected = [this] {
        Connected = 1;
        StateChanged(1);
    };
    link.Reconnect = [this] { ConnectDevice(); };
    link.CanReconnect = [this] { return CanConnect(); };
    return link;
}

int TfrmMain::ConnectDevice() {
    // A new connection deletes the device object and its link, which a running measurement
    // uses; and one connection at a time.
    if (!CanConnect()) {
        if (Measuring) LogWarning('M', "a measurement runs; the instrument is not connected again", "");
        return Connected;
    }
    connecting = true;
    Otdr.reset();
    // The instrument of the status bar goes with its device object; a connection names it again.
    StatusDevice->clear();
    Otdr = std::make_unique<TOTDR>(Modules.get(), AppDir);
    Otdr->Thresholds = Thresholds.get();
    Otdr->Waiter = workerWait.get();
    Otdr->StartConnection();
    int result = mrCancel;
    if (AutoStart) {
        // Nobody is there to read a dialog: the window waits for the outcome, which the log
        // keeps.
        workerWait->Until([this] { return Otdr->ConnectionState.load(std::memory_order_acquire) != csConnecting; });
        if (Otdr->ConnectionState.load(std::memory_order_acquire) == csConnected) {
            result = mrOk;
            DeviceLink().DeviceConnected();
        }
    } else {
        TfrmConnection dialog(this, Otdr.get(), DeviceLink());
        result = dialog.exec();
    }
    LogConnectionOutcome(*Otdr);
    if (result == mrOk) {
        Connected = 1;
    } else {
        // The procedure ends at its next check; the window keeps running meanwhile.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Otdr->StopConnection();
        QApplication::restoreOverrideCursor();
        Otdr->FreeLink();
        Connected = 0;
    }
    if (Connected) {
        ReportSettingsSave(PrepareConnectedDevice(*Otdr, Parameters), Otdr->DevInfo->MeasFile);
        StatusDevice->setText(TStringToUnicodeString(DeviceStatusLine(*Otdr).c_str()));
    }
    connecting = false;
    return Connected;
}

void TfrmMain::MeasProxy(TAction* sender) {
    bool resetSeries = false;
    const bool flFast = Parameters && Parameters->flFast != 0;
    const TMeasProxyCommand command = MeasProxyCommand(sender->Tag, Measuring != 0, MeasRunIsFast(), flFast,
                                                       &resetSeries);
    if (resetSeries) SeriesCount = 0;
    switch (command) {
    case mpStop: MeasStop(); break;
    case mpStartAveraged: MeasStart(ActionList->Find("actMeasAverStart")); break;
    case mpStartFast: MeasStart(ActionList->Find("actMeasFastStart")); break;
    }
}

void TfrmMain::MeasProxyUpdate(TAction* sender) {
    const TMainActionContext context = ActionContext();
    TAction* aver = ActionList->Find("actMeasAverStart");
    TAction* fast = ActionList->Find("actMeasFastStart");
    TAction* stop = ActionList->Find("actMeasStop");
    for (TAction* a : {aver, fast, stop}) {
        TActionState state{a->isEnabled(), a->isChecked()};
        MainActionUpdate(*a->Def, context, state);
        a->setEnabled(state.Enabled);
    }
    const TMeasProxyLook look = MeasProxyLook(context.Measuring, context.FastRun);
    if (sender->Def->Tag == 1015) {
        sender->setToolTip(QString::fromLatin1(look.StartHint));
        sender->setStatusTip(QString::fromLatin1(look.StartHint));
        return;
    }
    if (look.EnterHolder == 200 && aver->shortcuts().isEmpty()) {
        fast->setShortcuts({});
        aver->setShortcuts(EnterKeys());
    } else if (look.EnterHolder == 201 && fast->shortcuts().isEmpty()) {
        aver->setShortcuts({});
        fast->setShortcuts(EnterKeys());
    }
    const int source = sender->Def->Tag == 210 ? look.Proxy1Source : look.Proxy2Source;
    CopyAction(source == 200 ? aver : source == 201 ? fast : stop, sender);
}
