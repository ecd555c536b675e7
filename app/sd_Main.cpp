#include "app/sd_Main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <unistd.h>

#include "analysis/batch/Refbatch.h"
#include "analysis/export/ExcelExport.h"
#include "analysis/events/EventWindowLink.h"
#include "analysis/events/sd_EvTbl.h"
#include "analysis/math/Thresholds.h"
#include "analysis/report/ModulePrint.h"
#include "app/CommandLine.h"
#include "app/base/DialogTexts.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/base/StringResource.h"
#include "app/base/TraceFileNames.h"
#include "app/base/Vcl_util.h"
#include "app/dialogs/FileDialogs.h"
#include "app/GuiExportLink.h"
#include "app/MainActionList.h"
#include "app/MainImages.h"
#include "app/MarkerReadout.h"
#include "app/sd_Child.h"
#include "host/abi/MeasParams.h"
#include "host/device/MeasureSession.h"
#include "host/device/OTDR.h"
#include "host/forms/QtWorkerWait.h"
#include "host/modules/Modules.h"
#include "host/modules/QtBusyCursor.h"
#include "host/modules/QtUtilMenu.h"
#include "model/Ini.h"
#include "model/LenUnit.h"
#include "model/LogFile.h"
#include "platform/ExeDir.h"
#include "view/ImageCanvas.h"
#include "view/PaintBoxWidget.h"
#include "view/PrgrsBar.h"
#include "view/Refoview.h"

namespace {

TfrmMain* g_mainForm = nullptr;

constexpr int kItemHeight = 16;
constexpr int kTextLeft = 16; // a line's text starts right of its colour square

// Draws a line of the trace list box: background, the colour square, the text ("^" before the
// current trace).
class TRefListDelegate : public QStyledItemDelegate {
public:
    explicit TRefListDelegate(TRefListBox* box) : QStyledItemDelegate(box), box(box) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->fillRect(r, selected ? pal.highlight() : pal.base());
        const TColor colour = TColor(index.data(Qt::UserRole).toUInt());
        p->fillRect(QRect(QPoint(r.left() + 2, r.top() + 1), QPoint(r.left() + 13, r.bottom() - 1)),
                    QColor::fromRgb(TImageCanvas::ToQRgb(colour)));
        p->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        p->drawText(QRect(r.left() + kTextLeft, r.top(), r.width() - kTextLeft, r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, box->ShownLineText(index.row()));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width() + kTextLeft, kItemHeight);
    }

private:
    TRefListBox* box;
};

// A value of the read-out: a sunken field, right-aligned, in its colour.
QLabel* ValueLabel(QWidget* parent, const char* name, QColor colour = QColor()) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(80);
    l->setTextFormat(Qt::PlainText);
    if (colour.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, colour);
        l->setPalette(p);
    }
    return l;
}

QLabel* UnitLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(70);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The thumbnail's own control: the main window paints it.
class TOverviewControl : public TPaintControl {};

} // namespace

TfrmMain* MainForm() { return g_mainForm; }

// ---- trace list box -------------------------------------------------------------------------------

TRefListBox::TRefListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new TRefListDelegate(this));
    setUniformItemSizes(true);
}

QString TRefListBox::LineText(int row) const {
    const QListWidgetItem* it = item(row);
    if (!it) return QString();
    return row == Tag ? QStringLiteral("^") + it->text() : it->text();
}

int TRefListBox::LineTextWidth() const { return viewport()->width() - kTextLeft; }

QString TRefListBox::ShownLineText(int row) const {
    return fontMetrics().elidedText(LineText(row), Qt::ElideMiddle, LineTextWidth());
}

// ---- the window ----------------------------------------------------------------------------------

TfrmMain::TfrmMain(QWidget* parent) : TfrmMain(parent, ExecutableDir()) {}

TfrmMain::TfrmMain(QWidget* parent, const std::string& appDir) : QMainWindow(parent), AppDir(appDir) {
    if (!AppDir.empty() && AppDir.back() != '/') AppDir += '/';
    g_mainForm = this;
    Construct();
}

void TfrmMain::Construct() {
    // The form: MDI area, bottom panel, actions with their menus and tool bars, status bar.
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Qirel"));
    FirstActivation = 0;
    UseCNumericLocale();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    // A closed window hands over to the one active before it, as in z-order.
    MdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    MdiArea->setBackground(QColor(128, 128, 128));
    layout->addWidget(MdiArea, 1);
    BuildBottomPanel();
    layout->addWidget(panLeft);
    setCentralWidget(central);
    panLeft->hide();
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { SubWindowActivated(w); });
    ActionList = std::make_unique<TMainActionList>(this);
    BuildStatusBar();
    ConnectActions();
    // The frame's client area (tool bars, windows, bottom panel and status bar) is 855 x 690;
    // the menu bar lies above it.
    resize(855, 690 + menuBar()->sizeHint().height());

    // The process-wide objects, in their order.
    workerWait = std::make_unique<TQtWorkerWait>();
    BindLifetime();
    for (TMainObject o :
         {moStringTable, moOverview, moBufferRef, moTemplateRef, moLog, moLenUnit, moThresholds, moDevice, moModules})
        Lifetime.Create(o);
    MeasChild = nullptr;
    MakeMeasureSession();
    Lifetime.Create(moParameters);
    if (TIni userIni(AppFile("ref_user.ini").c_str()); userIni.Load() == 0) {
        // Read once for the colours and the preferences.
        // Placements the program stored at an earlier close (the preferences' defaults are no
        // placement of these windows). Asked before the preferences are read, which adds the
        // keys they miss.
        if (const TIniSection* prefs = userIni.FindSection("preferences")) {
            placementStored = prefs->FindKey("WPS") != nullptr;
            tablePlacementStored = prefs->FindKey("EPS") != nullptr;
        }
        LoadColors(Colors, userIni);
        Preferences.Load(userIni);
    }
    RestorePrintChoice();
    Lifetime.Create(moEventsTable);
    Lifetime.Create(moBatchList);
    ClearRunState();

    // Vantrel.ini: the log level and the two libraries. Without the analysis library the first
    // activation does not happen.
    const TMainSettings settings = ReadMainSettings(AppFile("Vantrel.ini"));
    FirstActivation = 1;
    Log->SetLevel(settings.LogLevel);
    if (!Modules->Dll->LoadAuto(settings.AutoModule)) {
        Connected = 0;
        ConnectTried = 1;
        FirstActivation = 0;
        // Told when the window first shows, with the command line the program got by then.
        // A settings file that names no library is what the user has to mend: it is named, and why.
        if (settings.AutoModule.empty())
            autoLoadFailure = {AppFile("Vantrel.ini"), settings.NoAutoModule};
        else
            autoLoadFailure = {Modules->Dll->FullName(settings.AutoModule), Modules->Dll->LoadError};
    }
    Modules->Dll->LoadInfo(settings.InfoModule);
    Modules->Files->Init(FileDialogs.get());
    // The utilities of section util: off while a measurement runs (a utility talks on the link
    // the measurement uses).
    Modules->Util->ExeDir = AppDir;
    Modules->Util->Busy = [this] { return Measuring != 0; };
    utilMenu = std::make_unique<TQtUtilMenu>(ActionList->Menus["mnUtil"], [this](int tag) {
        if (Modules && Modules->Util) Modules->Util->ItemClick(tag);
        UpdateActions();
    });
    Modules->Util->BuildMenu(utilMenu.get());

    ApplyLanguage();
    ShowFullToolbar(false);
    ExcelExport = settings.Excel != 0;
    ExportLink = std::make_unique<TGuiExportLink>(this);
    Spreadsheet = std::make_unique<TExcelExport>(ExportLink.get());

    // The idle-time refresh of the actions.
    idleTimer = new QTimer(this);
    idleTimer->setInterval(150);
    connect(idleTimer, &QTimer::timeout, this, [this] { UpdateActions(); });
    idleTimer->start();
    UpdateActions();
}

void TfrmMain::BindLifetime() {
    Lifetime.Bind(
        moStringTable,
        [this] {
            Strings = std::make_unique<TStringResource>();
            SetStringTable(Strings.get());
        },
        [this] {
            if (StringTable() == Strings.get()) SetStringTable(nullptr);
            Strings.reset();
        });
    Lifetime.Bind(
        moOverview, [this] { Overview = std::make_unique<TRefOverview>(); }, [this] { Overview.reset(); });
    Lifetime.Bind(
        moBufferRef,
        [this] {
            BufferRef = std::make_unique<TRef>();
            BufferRef->Empty = 1;
        },
        [this] { BufferRef.reset(); });
    Lifetime.Bind(
        moTemplateRef,
        [this] {
            TemplateRef = std::make_unique<TRef>();
            TemplateRef->Empty = 1;
        },
        [this] { TemplateRef.reset(); });
    Lifetime.Bind(
        moLog,
        [this] {
            Log = std::make_unique<TLogFile>(AppFile("Vantrel.log").c_str());
            SetModelLog(Log.get());
        },
        [this] {
            if (ModelLog() == Log.get()) SetModelLog(nullptr);
            Log.reset();
        });
    Lifetime.Bind(
        moLenUnit,
        [this] {
            LenUnit = std::make_unique<TLenUnit>();
            SetProcessLenUnit(LenUnit.get());
        },
        [this] {
            if (ProcessLenUnit() == LenUnit.get()) SetProcessLenUnit(nullptr);
            LenUnit.reset();
        });
    Lifetime.Bind(
        moThresholds, [this] { Thresholds = std::make_unique<TTH>(AppFile("ThresH.ini").c_str()); },
        [this] { Thresholds.reset(); });
    // The device object comes before the module host, which it is given once that exists.
    Lifetime.Bind(
        moDevice,
        [this] {
            Otdr = std::make_unique<TOTDR>(Modules.get(), AppDir);
            Otdr->Thresholds = Thresholds.get();
            Otdr->Waiter = workerWait.get();
        },
        [this] { Otdr.reset(); });
    Lifetime.Bind(
        moModules,
        [this] {
            Modules = std::make_unique<TModules>(TModulePrintFactory{NewModulePrint, DeleteModulePrint});
            Modules->Print->Preferences = &Preferences;
            Modules->Print->Colors = &Colors;
            Modules->Print->PreviewParent = this;
            if (Otdr) Otdr->Modules = Modules.get();
            Modules->Dll->ExeDir = AppDir;
            Modules->Files->ExeDir = AppDir;
            busyCursor = std::make_unique<TQtBusyCursor>();
            Modules->SetBusyCursor(busyCursor.get());
            FileDialogs = std::make_unique<TFileDialogs>(Modules->Files.get(), Modules.get(), this);
            FileDialogs->LenUnit = LenUnit.get();
        },
        [this] {
            // The dialogs go with the host whose file holder uses them.
            Modules.reset();
            FileDialogs.reset();
        });
    Lifetime.Bind(
        moParameters,
        [this] {
            Parameters = std::make_unique<TArrayParameters>(Otdr ? Otdr->Model : 500,
                                                            Otdr ? Otdr->ParamFile.c_str() : "");
        },
        [this] { Parameters.reset(); });
    Lifetime.Bind(
        moEventsTable,
        [this] {
            EventsTableForm = new TfrmEventsTable(this, LenUnit.get());
            // The user's warning limits of the program's folder, as the trace windows read them.
            EventsTableForm->Core().ThresholdsFile = AppFile("ThresH.ini");
            EventsTableForm->pgcEvents->setCurrentWidget(EventsTableForm->tbsEventsSOR);
            BindEventsTable();
        },
        [this] {
            SetEventsTableRef(nullptr, nullptr);
            EventsTable = TEventsTableLink();
            delete EventsTableForm;
            EventsTableForm = nullptr;
        });
    Lifetime.Bind(
        moBatchList, [this] { BatchList = std::make_unique<TBatchDataList>(Modules.get()); },
        [this] { BatchList.reset(); });
}

void TfrmMain::BindEventsTable() {
    EventsTable.Window = EventsTableForm;
    EventsTable.SetRef = [this](TRef* ref, TfrmChild* window) {
        if (!EventsTableForm) return;
        const TTraceWindowLink link = ref && window ? window->TraceWindowLink(LenUnit.get()) : TTraceWindowLink();
        EventsTableForm->SetRef(ref, ref ? window : nullptr, link);
    };
    EventsTable.SelectEventRow = [this](bool keyEvent, int row) {
        if (EventsTableForm) EventsTableForm->SelectEventRow(keyEvent, row);
    };
    EventsTable.UpdateUnitLabels = [this] {
        if (EventsTableForm) EventsTableForm->UpdateUnitLabels();
    };
    EventsTable.UpdateCaption = [this] {
        if (EventsTableForm) EventsTableForm->UpdateCaption();
    };
}

TfrmMain::~TfrmMain() {
    if (idleTimer) idleTimer->stop();
    // A run still going uses the windows and the device object below.
    if (Measure && Otdr) {
        Otdr->StopRequest = stopCancel;
        WaitForMeasure();
    }
    // The trace windows go first: they reach into the objects below while they are deleted.
    const std::vector<TfrmChild*> windows = children;
    for (TfrmChild* child : windows) delete child;
    children.clear();
    Lifetime.DeleteAll();
    if (g_mainForm == this) g_mainForm = nullptr;
}

void TfrmMain::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    auto panel = [bar](int width) {
        auto* frame = new QFrame(bar);
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setFixedWidth(width);
        return frame;
    };
    StatusDevice = new QLabel(bar);
    StatusDevice->setObjectName(QStringLiteral("StatusDevice"));
    StatusDevice->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusDevice->setFixedWidth(300);
    StatusDevice->setTextFormat(Qt::PlainText);
    bar->addWidget(StatusDevice);

    // The measurement picture inside panel 1, hidden until a measurement runs.
    QFrame* panel1 = panel(21);
    MeasImage = new QLabel(panel1);
    MeasImage->setObjectName(QStringLiteral("MeasImage"));
    MeasImage->setGeometry(2, 2, 17, 17);
    MeasImage->setPixmap(MainImagePixmap(imMeasuring, 16));
    MeasImage->hide();
    bar->addWidget(panel1);

    // The progress bar inside panel 2: 0..100, at 10, no text, bold, hidden.
    QFrame* panel2 = panel(75);
    auto progress = std::make_unique<TQProgressBar>();
    ProgressBar = progress.get();
    ProgressBar->SetMin(0);
    ProgressBar->SetMax(100);
    ProgressBar->SetPosition(10);
    ProgressBar->SetShowText(false);
    ProgressBar->Font.Style = fsBold;
    ProgressBox = new TPaintBoxWidget(std::move(progress), panel2);
    ProgressBox->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBox->setGeometry(2, 2, 71, 16);
    ProgressBox->hide();
    bar->addWidget(panel2);

    StatusHint = new QLabel(bar);
    StatusHint->setObjectName(QStringLiteral("StatusHint"));
    StatusHint->setTextFormat(Qt::PlainText);
    bar->addWidget(StatusHint, 1);
}

void TfrmMain::BuildBottomPanel() {
    panLeft = new QFrame(this);
    panLeft->setObjectName(QStringLiteral("panLeft"));
    static_cast<QFrame*>(panLeft)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panLeft->setFixedHeight(112);
    auto* row = new QHBoxLayout(panLeft);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);

    // The trace list with its caption.
    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(1);
    lblRefListCaption = new QLabel(panLeft);
    lblRefListCaption->setObjectName(QStringLiteral("lblRefListCaption"));
    lbxRefList = new TRefListBox(panLeft);
    lbxRefList->setObjectName(QStringLiteral("lbxRefList"));
    lbxRefList->setFixedWidth(200);
    listColumn->addWidget(lblRefListCaption);
    listColumn->addWidget(lbxRefList, 1);
    row->addLayout(listColumn);

    // The thumbnail.
    auto control = std::make_unique<TOverviewControl>();
    control->Color = clWhite;
    control->OnPaint = [this](TPaintControl* sender) { OverviewBoxPaint(sender); };
    control->OnMouseDown = [this](TPaintControl*, TMouseButton, TShiftState, int x, int y) {
        OverviewDragging = 1;
        OverviewBoxMouse(x, y);
    };
    control->OnMouseMove = [this](TPaintControl*, TShiftState, int x, int y) {
        if (OverviewDragging) OverviewBoxMouse(x, y);
    };
    control->OnMouseUp = [this](TPaintControl*, TMouseButton, TShiftState, int, int) { OverviewDragging = 0; };
    OverviewBox = new TPaintBoxWidget(std::move(control), panLeft);
    OverviewBox->setObjectName(QStringLiteral("OverviewBox"));
    OverviewBox->setMinimumWidth(160);
    row->addWidget(OverviewBox, 1);

    // The value read-out: distances on the left, the regime and section values on the right.
    auto* values = new QGridLayout;
    values->setHorizontalSpacing(4);
    values->setVerticalSpacing(2);
    lblL1Value = ValueLabel(panLeft, "lblL1Value", Qt::red);
    lblL2Value = ValueLabel(panLeft, "lblL2Value", Qt::blue);
    lblDLValue = ValueLabel(panLeft, "lblDLValue");
    lblDBValue = ValueLabel(panLeft, "lblDBValue");
    lblDBLValue = ValueLabel(panLeft, "lblDBLValue");
    lblORL_cValue = ValueLabel(panLeft, "lblORL_cValue");
    lblRefl_cValue = ValueLabel(panLeft, "lblRefl_cValue");
    lblL1Unit = UnitLabel(panLeft, "lblL1Unit");
    lblL2Unit = UnitLabel(panLeft, "lblL2Unit");
    lblDLUnit = UnitLabel(panLeft, "lblDLUnit");
    lblDBUnit = UnitLabel(panLeft, "lblDBUnit");
    lblDBLUnit = UnitLabel(panLeft, "lblDBLUnit");
    lblORL_cUnit = UnitLabel(panLeft, "lblORL_cUnit");
    lblRefl_cUnit = UnitLabel(panLeft, "lblRefl_cUnit");
    const std::pair<QLabel*, QLabel*> left[] = {
        {lblL1Value, lblL1Unit}, {lblL2Value, lblL2Unit}, {lblDLValue, lblDLUnit}};
    const std::pair<QLabel*, QLabel*> right[] = {{lblDBValue, lblDBUnit},
                                                 {lblDBLValue, lblDBLUnit},
                                                 {lblORL_cValue, lblORL_cUnit},
                                                 {lblRefl_cValue, lblRefl_cUnit}};
    for (int i = 0; i < 3; ++i) {
        values->addWidget(left[i].first, i, 0);
        values->addWidget(left[i].second, i, 1);
    }
    for (int i = 0; i < 4; ++i) {
        values->addWidget(right[i].first, i, 2);
        values->addWidget(right[i].second, i, 3);
    }
    // The trace buffer and the template slot under the distances.
    lblRefBufferName = new QLabel(panLeft);
    lblRefBufferName->setObjectName(QStringLiteral("lblRefBufferName"));
    lblRefTemplateName = new QLabel(panLeft);
    lblRefTemplateName->setObjectName(QStringLiteral("lblRefTemplateName"));
    lblBuffer = new QLabel(QStringLiteral("Buffer:"), panLeft);
    lblBuffer->setObjectName(QStringLiteral("lblBuffer"));
    lblTemplate = new QLabel(QStringLiteral("Template:"), panLeft);
    lblTemplate->setObjectName(QStringLiteral("lblTemplate"));
    auto* slotNames = new QGridLayout;
    slotNames->setHorizontalSpacing(4);
    slotNames->setVerticalSpacing(0);
    slotNames->addWidget(lblBuffer, 0, 0);
    slotNames->addWidget(lblRefBufferName, 0, 1);
    slotNames->addWidget(lblTemplate, 1, 0);
    slotNames->addWidget(lblRefTemplateName, 1, 1);
    slotNames->setColumnStretch(1, 1);
    values->addLayout(slotNames, 3, 0, 2, 2);
    row->addLayout(values);
}

// ---- trace windows -------------------------------------------------------------------------------

void TfrmMain::ChildCreated(TfrmChild* child) {
    if (!child || std::find(children.begin(), children.end(), child) != children.end()) return;
    children.push_back(child);
    MdiArea->addSubWindow(child);
}

void TfrmMain::SubWindowActivated(QMdiSubWindow* window) {
    // Null: the application or the area lost the activation; the current window stays the
    // active trace window, as the platform's active MDI child does.
    if (auto* child = dynamic_cast<TfrmChild*>(window)) ChildActivated(child);
}

void TfrmMain::ChildActivated(TfrmChild* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end() || child == active) return; // unknown, or already active
    TfrmChild* previous = active;
    children.erase(it);
    children.insert(children.begin(), child);
    active = child;
    if (previous) previous->FormDeactivate();
    child->FormActivate();
}

void TfrmMain::ChildClosed(TfrmChild* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it != children.end()) children.erase(it);
    if (active == child) active = nullptr;
    if (MeasChild == child) MeasChild = nullptr;
    if (tableWindow == child) SetEventsTableRef(nullptr, nullptr);
    // The last trace window gives the small tool bar back.
    if (children.empty() && ActionList && !closed) ShowFullToolbar(false);
}

void TfrmMain::ActivateChild(TfrmChild* child) {
    MdiArea->setActiveSubWindow(child);
    ChildActivated(child); // the area may leave that to the event loop
}

void TfrmMain::HideBottomPanel() { panLeft->hide(); }

void TfrmMain::ShowStatusMessage(const QString& text, int ms) { statusBar()->showMessage(text, ms); }

// ---- trace list box and slot names ---------------------------------------------------------------

void TfrmMain::ShowTraceList(const std::vector<TTraceListLine>& lines, int current) {
    TRefListBox& list = *lbxRefList;
    list.Tag = current;
    list.clear();
    for (const TTraceListLine& line : lines) {
        auto* item = new QListWidgetItem(line.Name, &list);
        item->setData(Qt::UserRole, uint(line.Color));
        item->setToolTip(line.Name);
    }
    list.viewport()->update();
}

int TfrmMain::TraceListRow() const { return lbxRefList->currentRow(); }

void TfrmMain::SelectTraceListRow(int row) { lbxRefList->setCurrentRow(row); }

void TfrmMain::MarkCurrentTrace(int index) {
    lbxRefList->Tag = index;
    lbxRefList->viewport()->update();
}

void TfrmMain::ShowSlotName(const TRef* slot, const std::string& path) {
    QLabel* label = slot == BufferRef.get()     ? lblRefBufferName
                    : slot == TemplateRef.get() ? lblRefTemplateName
                                                : nullptr;
    if (!label) return;
    label->setText(path.empty() ? QString() : QFile::decodeName(FilePartOf(path).c_str()));
    label->setToolTip(path.empty() ? QString() : QFile::decodeName(QByteArray::fromStdString(path)));
}

void TfrmMain::SetRefBoxKeys(bool on) {
    if (TfrmChild* child = ActiveChild()) child->RefBox->Activate(on);
}

void TfrmMain::SetEventsTableRef(TRef* ref, TfrmChild* window) {
    tableRef = ref ? ref : nullptr;
    tableWindow = ref ? window : nullptr;
    if (EventsTable.SetRef) EventsTable.SetRef(tableRef, tableWindow);
}

// ---- read-out ------------------------------------------------------------------------------------

void TfrmMain::ShowReadout(const TMarkerReadout& r) {
    const std::pair<QLabel*, const std::string*> fields[] = {
        {lblL1Value, &r.L1},   {lblL2Value, &r.L2},     {lblDLValue, &r.DL},      {lblDBValue, &r.DB},
        {lblDBLValue, &r.DBL}, {lblORL_cValue, &r.ORL}, {lblRefl_cValue, &r.Refl}};
    for (const auto& [label, text] : fields) label->setText(TStringToUnicodeString(text->c_str()));
}

void TfrmMain::UpdateUnitLabels(int regime) {
    if (!Strings || !LenUnit) return; // closed
    const TString font = Strings->GetFontName(), charset = Strings->GetCharset();
    auto set = [&](QLabel* label, const std::string& text) {
        LocalizeComponentText(label, font.c_str(), charset.c_str(), text.c_str());
    };
    const std::string dB = LenUnit->GetLevelUnitName();
    set(lblORL_cUnit, "ORL, " + dB);
    set(lblRefl_cUnit, "Refl, " + dB);
    switch (regime) {
    case 0: {
        LenUnit->SetType(Preferences.DistanceUnit);
        const std::string u = LenUnit->GetName();
        set(lblL1Unit, "L, " + u);
        set(lblL2Unit, "R, " + u);
        set(lblDLUnit, "R - L, " + u);
        // The first window sets the labels of its own regime; a window without a regime would
        // lead back here, which the flag stops.
        if (unitLabelsRefreshing) break;
        unitLabelsRefreshing = true;
        const std::vector<TfrmChild*> windows = children;
        for (size_t i = 0; i < windows.size(); ++i) windows[i]->RefreshReadouts(i == 0);
        unitLabelsRefreshing = false;
        if (EventsTable.UpdateUnitLabels) EventsTable.UpdateUnitLabels();
        break;
    }
    case rgLength:
    case rgApprox:
        set(lblDBUnit, dB);
        set(lblDBLUnit, dB + "/" + LenUnit->GetNameOf(0));
        break;
    case rgDamping:
        set(lblDBUnit, "Spl, " + dB);
        set(lblDBLUnit, std::string("Spl, ") + LenUnit->GetName());
        set(lblORL_cUnit, "");
        set(lblRefl_cUnit, "");
        break;
    case rgReflection:
        set(lblDBUnit, "Refl, " + dB);
        set(lblDBLUnit, std::string("Refl, ") + LenUnit->GetName());
        break;
    case rgDeadZone:
        set(lblDBUnit, "DZ, " + dB);
        set(lblDBLUnit, std::string("DZ, ") + LenUnit->GetName());
        set(lblORL_cUnit, "");
        set(lblRefl_cUnit, "");
        break;
    case rgORL:
        set(lblDBUnit, dB);
        set(lblDBLUnit, "ORL, " + dB);
        break;
    default: break;
    }
}

// ---- batch list ----------------------------------------------------------------------------------

void TfrmMain::AddToBatch(TRef* ref, const std::vector<TString>* texts, bool analyse) {
    if (!ref) return;
    auto entry = std::make_unique<TBatchData>(Modules.get());
    entry->SetRef(ref, analyse ? 1 : 0);
    entry->SetFields(texts);
    BatchList->Add(entry.release());
}

// ---- thumbnail -----------------------------------------------------------------------------------

TRefOverview* TfrmMain::SyncOverview() {
    TPaintControl* control = OverviewBox->Control();
    if (!control->Canvas) return nullptr;
    const TRect rect = control->ClientRect();
    // A new canvas or size only: setting it again would forget the frame and marker lines on
    // the picture, which the next drawing removes by drawing them once more.
    if (Overview->Canvas != control->Canvas || !(Overview->Rect == rect)) Overview->SetCanvas(control->Canvas, rect);
    control->Canvas->Brush.Color = control->Color;
    control->Canvas->Brush.Style = bsSolid;
    return Overview.get();
}

void TfrmMain::OverviewBoxPaint(TPaintControl* sender) {
    if (!Overview) return; // closed
    // The picture has just been cleared: what was on it is gone.
    Overview->SetCanvas(sender->Canvas, sender->ClientRect());
    if (TfrmChild* child = ActiveChild()) child->UpdateOverview();
}

void TfrmMain::OverviewBoxMouse(int x, int y) {
    TfrmChild* child = ActiveChild();
    const TPaintControl* control = OverviewBox->Control();
    if (!child || control->ClientWidth <= 0 || control->ClientHeight <= 0) return;
    child->RefBox->SetViewCenter(double(x) / control->ClientWidth, double(y) / control->ClientHeight);
}

// ---- texts ---------------------------------------------------------------------------------------

void TfrmMain::ApplyLanguage() {
    if (!Strings) return;
    LocalizeComponentText(this, Strings->GetFontName().c_str(), Strings->GetCharset().c_str(), "Qirel");
    TString failed;
    if (LoadLanguage(*Strings, Preferences.LanguageFile.c_str(), AppDir, &failed) != 0)
        Prompter().MessageBox("Error loading resource file", TextToUtf8(failed), piError, pbOk);
    HelpFile = AppDir + Strings->Get(5).c_str();
    TraceNameFormat = Strings->Get(2520);
    QFont font = this->font();
    if (Strings->GetFontName().Length() > 0) font.setFamily(TStringToUnicodeString(Strings->GetFontName()));
    setFont(font);
    StateChanged(0);
    ActionList->Localize(Strings.get());
    ShowFullToolbar(FullToolbarShown());
    Modules->ApplyLanguage();
    for (TfrmChild* child : children) child->Localize();
    if (EventsTableForm) EventsTableForm->Localize();
    LenUnit->LoadNames(Strings.get());
    UpdateUnitLabels(0);
}

// ---- life cycle ------------------------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The first activation runs once the window is on the screen and the event loop runs.
    if (FirstActivation == 1) QTimer::singleShot(0, this, [this] { FormActivate(); });
    if (!autoLoadFailure.first.empty() || !autoLoadFailure.second.empty())
        QTimer::singleShot(0, this, [this] { ReportAnalysisLibraryFailure(); });
}

void TfrmMain::ReportAnalysisLibraryFailure() {
    if (autoLoadFailure.first.empty() && autoLoadFailure.second.empty()) return;
    const auto [library, reason] = autoLoadFailure;
    autoLoadFailure = {};
    const std::vector<std::string> tokens = CommandLineTokens(ProcessCommandLine);
    Prompter().MessageBox(AnalysisLibraryFailureText(library, reason, tokens), DialogTextUtf8(3001), piError, pbOk);
    // The command line asked for an unattended run, which cannot happen now: it ends as failed
    // instead of waiting for ever.
    if (AsksAutoStart(tokens)) {
        AutoStart = 1;
        QMetaObject::invokeMethod(
            this, [this] { EndUnattendedRun(true); }, Qt::QueuedConnection);
    }
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmMain::FormActivate() {
    if (FirstActivation != 1 || closed) return;
    TFirstActivationCalls calls;
    // The caption comes from the command line, in the user's encoding (not a language text); the
    // window has the language's font already.
    calls.SetCaption = [this](const std::string& caption) { setWindowTitle(QString::fromLocal8Bit(caption.c_str())); };
    calls.OpenFile = [this](const std::string& file) { OpenFile(file); };
    calls.RestorePlacement = [this] { RestorePlacement(); };
    calls.RegisterFileTypes = [this] { Modules->RegisterFileTypes(0, 0); };
    calls.SetSaveAsExSetup = [this](const std::string& file) { Modules->Files->SetSaveAsExSetup(file); };
    calls.AcceptDroppedFiles = [this] { setAcceptDrops(true); };
    calls.Minimize = [this] { showMinimized(); };
    calls.ConnectDevice = [this] { return ConnectDevice(); };
    calls.StartAveragedMeasurement = [this] { ActionExecute(ActionList->Find("actMeasAverStart")); };
    calls.StateChanged = [this](int reason) { StateChanged(reason); };
    RunFirstActivation(*this, CommandLineTokens(ProcessCommandLine), AppFile("Vantrel.ini"), calls);
    UpdateActions();
}

namespace {

// A window's placement into five values: maximised flag, left, top, width, height; a maximised
// window keeps the other four.
void StoreWindowPlacement(const QWidget* w, int32_t* placement) {
    if (w->isMaximized()) {
        placement[0] = 1;
        return;
    }
    placement[0] = 0;
    placement[1] = w->pos().x();
    placement[2] = w->pos().y();
    placement[3] = w->width();
    placement[4] = w->height();
}

void RestoreWindowPlacement(QWidget* w, const int32_t* placement) {
    if (placement[0]) {
        w->showMaximized();
        return;
    }
    w->showNormal();
    w->move(placement[1], placement[2]);
    if (placement[3] > 0 && placement[4] > 0) w->resize(placement[3], placement[4]);
}

} // namespace

void TfrmMain::RestorePlacement() {
    // Before any placement was stored, the window keeps the size and place it opened with.
    if (placementStored) RestoreWindowPlacement(this, Preferences.WPS);
    if (!EventsTableForm || !tablePlacementStored) return;
    EventsTableForm->PlacementGiven = true;
    // The event table keeps its visibility; its placement comes back and is stored again.
    const bool visible = EventsTableForm->isVisible();
    if (Preferences.EPS[0]) {
        EventsTableForm->setWindowState(EventsTableForm->windowState() | Qt::WindowMaximized);
    } else {
        EventsTableForm->move(Preferences.EPS[1], Preferences.EPS[2]);
        // Never narrower than its columns: a placement stored narrower (the shipped
        // preferences' 460 pixels among them) would cut the last ones off.
        if (Preferences.EPS[3] > 0 && Preferences.EPS[4] > 0)
            EventsTableForm->resize(std::max<int>(Preferences.EPS[3], EventsTableForm->ContentWidth()),
                                    Preferences.EPS[4]);
    }
    if (!visible) EventsTableForm->hide();
    StoreWindowPlacement(EventsTableForm, Preferences.EPS);
}

void TfrmMain::StorePlacement() {
    StoreWindowPlacement(this, Preferences.WPS);
    if (EventsTableForm) StoreWindowPlacement(EventsTableForm, Preferences.EPS);
}

bool TfrmMain::FormCloseQuery() {
    if (Preferences.ConfirmExit) {
        const int answer = Prompter().MessageBox(DialogTextUtf8(3501), "?", piQuestion, pbYesNo);
        if (answer != prYes) return false;
    }
    if (EventsTableForm) EventsTableForm->hide();
    return true;
}

bool TfrmMain::QueryClose() {
    // Every trace window is asked before any closes, the active one first; a refused exit
    // forgets a "no to all" given on the way.
    const std::vector<TfrmChild*> windows = children;
    for (TfrmChild* child : windows) {
        bool canClose = true;
        child->FormCloseQuery(canClose);
        if (!canClose) {
            NoToAll = 0;
            return false;
        }
    }
    if (!FormCloseQuery()) {
        NoToAll = 0;
        return false;
    }
    return true;
}

void TfrmMain::FormClose() {
    if (closed) return;
    if (Preferences.KeepPosSize && !AutoStart) StorePlacement();
    if (Preferences.KeepWorkDir) {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) Preferences.WorkDir = cwd;
    }
    const std::string userIni = AppFile("ref_user.ini");
    ReportSettingsSave(Preferences.Save(userIni.c_str()), userIni);
    closed = true;
    if (idleTimer) idleTimer->stop();
    // The trace windows close without asking again (they were asked), then the objects go.
    SetEventsTableRef(nullptr, nullptr);
    const std::vector<TfrmChild*> windows = children;
    for (TfrmChild* child : windows) delete child;
    children.clear();
    active = nullptr;
    Lifetime.DeleteAll();
}

void TfrmMain::AutoFinish() {
    FormClose();
    hide();
    QCoreApplication::quit();
}

void TfrmMain::EndUnattendedRun(bool failed) {
    if (unattendedEnded) return;
    unattendedEnded = true;
    auto errors = [] {
        const auto* unattended = dynamic_cast<const TUnattendedPrompter*>(&Prompter());
        return unattended ? unattended->Errors() : 0;
    };
    if (failed || errors() > 0)
        LogError('M', "the unattended run ends as failed", "");
    else
        LogMessage('M', "the unattended run ends", "");
    // The close saves the preferences, which may fail too.
    AutoFinish();
    QCoreApplication::exit(failed || errors() > 0 ? 1 : 0);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (closed) {
        event->accept();
        return;
    }
    // The connect operation still works on the device object; a stop waits for its run.
    if (connecting || measWaiting) {
        event->ignore();
        return;
    }
    // A running measurement writes into a window: it ends without its results first.
    if (Measure) MeasStopQuick();
    if (!QueryClose()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TfrmMain::event(QEvent* event) {
    // The application's hints go to the last panel of the status bar.
    if (event->type() == QEvent::StatusTip) {
        if (StatusHint) StatusHint->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmMain::StateChanged(int) {}
