/*
 * Builds and runs the trace information dialog, with four tab pages of labelled boxes beside a
 * column of buttons, all made once in the constructor at fixed sizes. Each show, ShowTrace for a
 * trace the caller holds or ShowFile for one read from a file the form then owns, first ends the
 * earlier show. It then loads preferences and texts in Prepare and only after that fills the
 * boxes, because loading the texts refills the drop-down lists. FillControls keeps a snapshot of
 * the editable values, and CollectControls hands back only those that differ. Ok writes the file
 * in file mode, and Copy and Paste move information through a clipboard trace that is read from a
 * file at construction and written back when the form is destroyed.
 */
#include "libs/melidra/ml_Dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "app/base/ModalResult.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "app/base/StringResource.h"
#include "app/base/TraceFileNames.h"
#include "app/base/Vcl_util.h"
#include "libs/melidra/ml_DlgCore.h"
#include "model/LenUnit.h"
#include "model/LogFile.h"
#include "model/RegularFile.h"
#include "model/SorData.h"
#include "model/SorSave.h"
#include "platform/ExeDir.h"

namespace {

// The fixed client size: the pages and the button column share its width, 391 + 89 = 480, and
// FitPagesToTabs keeps the button part when the pages grow.
constexpr int kClientWidth = 480;
constexpr int kClientHeight = 331;
constexpr int kPagesWidth = 391;
constexpr int kButtonsWidth = 89;

// The controls of the editable general parameters carry this tag.
constexpr int kEditableTag = 123;
// The mainframe whose optical module serial may be edited (seven characters, the last a blank).
const char kSerialEditMainframe[] = "KV-7-3 ";

// Ids of texts in Strings: the caption passed to InfoCaption, the unit beside EditAW, and the
// messages for a failed read and a failed write.
constexpr int kTextCaption = 20000;
constexpr int kTextNanometre = 2012;
constexpr int kTextReadError = 3101;
constexpr int kTextWriteError = 3102;

// Only the system menu among the border icons.
constexpr Qt::WindowFlags kBorderHints = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint;

QLabel* MakeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength = 0) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // A maxLength of 0 or less leaves the line edit's own limit in place.
    if (maxLength > 0) edit->setMaxLength(maxLength);
    return edit;
}

QComboBox* MakeList(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(false); // a drop-down list
    return box;
}

// The button-face colour of a box that is not edited, else the window colour.
void SetBoxColour(QWidget* w, bool buttonFace) {
    // The colour comes from the application palette, not from the widget's own, so a box switched
    // back takes the plain window colour whatever an earlier call set.
    const QPalette app = QApplication::palette();
    QPalette p = w->palette();
    p.setColor(QPalette::Base, app.color(buttonFace ? QPalette::Button : QPalette::Base));
    w->setPalette(p);
}

// The property is set in BuildGeneralTab; a widget without it reads 0 and is never editable.
bool IsEditable(const QWidget* w) { return w->property("Tag").toInt() == kEditableTag; }

// A name as the file system gives it (bytes of the local encoding), as a model text.
TString ModelTextOfName(const char* name) {
    // A null name gives an empty text.
    return UnicodeStringToTString(QFile::decodeName(QByteArray(name ? name : "")));
}

// A label and its box in the next row of a grid.
void AddRow(QGridLayout* grid, QLabel* label, QWidget* box, QLabel* unit = nullptr) {
    // Each call appends below the rows already in the grid, and the buddy lets the label's
    // mnemonic move focus to the box.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    if (unit) grid->addWidget(unit, row, 2);
    label->setBuddy(box);
}

// A new page of the tabs, named, at their end.
QWidget* AddPage(QTabWidget* tabs, const char* name) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    // The tab starts without text; LoadTexts gives it one.
    tabs->addTab(page, QString());
    return page;
}

QGridLayout* PageGrid(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setVerticalSpacing(2);
    return grid;
}

} // namespace

// Every widget is built before the colour loop below, which finds them as children. The clipboard
// trace and its name are read from the file next to the executable, so Paste has content before
// any Copy of this process.
TfrmMelidra::TfrmMelidra(QWidget* owner)
    : QDialog(owner), Clipboard(std::make_unique<TSorData>()), LenUnit(std::make_unique<TLenUnit>()),
      Strings(std::make_unique<TStringResource>()) {
    UseCNumericLocale();
    setObjectName(QStringLiteral("frmMelidra"));
    setWindowFlags(Qt::Dialog | kBorderHints);
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The width is fixed here and later widened only by FitPagesToTabs.
    pgcRefInfo = new QTabWidget(this);
    pgcRefInfo->setObjectName(QStringLiteral("pgcRefInfo"));
    pgcRefInfo->setFixedWidth(kPagesWidth);
    layout->addWidget(pgcRefInfo);
    // The tabs appear in this order.
    BuildGeneralTab();
    BuildSupplierTab();
    BuildMeasurementTab();
    BuildAnalysisTab();
    BuildButtons();
    layout->addWidget(panButtons);

    // Every box shows values in the button-face colour until a show makes some of them editable.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) SetBoxColour(edit, true);
    // Strings holds the built-in texts from construction on; Prepare loads them again for each
    // show.
    LoadBuiltInTexts(*Strings);

    ReadClipboardFile(ExecutableDir() + kClipboardFileName, *Clipboard, clipboardName);
    lblFileName->setText(TStringToUnicodeString(clipboardName));
    pgcRefInfo->setCurrentWidget(tbsGenParams);
}

TfrmMelidra::~TfrmMelidra() { FormDestroy(); }

void TfrmMelidra::BuildGeneralTab() {
    tbsGenParams = AddPage(pgcRefInfo, "tbsGenParams");
    QWidget* p = tbsGenParams;
    QGridLayout* grid = PageGrid(p);
    lblDTS = MakeLabel(p, "lblDTS");
    EditDTS = MakeEdit(p, "EditDTS");
    lblCID = MakeLabel(p, "lblCID");
    EditCID = MakeEdit(p, "EditCID");
    lblFID = MakeLabel(p, "lblFID");
    EditFID = MakeEdit(p, "EditFID");
    lblFT = MakeLabel(p, "lblFT");
    cbxFT = MakeList(p, "cbxFT");
    lblOL = MakeLabel(p, "lblOL");
    EditOL = MakeEdit(p, "EditOL");
    lblTL = MakeLabel(p, "lblTL");
    EditTL = MakeEdit(p, "EditTL");
    lblCDF = MakeLabel(p, "lblCDF");
    cbxCDF = MakeList(p, "cbxCDF");
    lblTT = MakeLabel(p, "lblTT");
    cbxTT = MakeList(p, "cbxTT");
    lblOP = MakeLabel(p, "lblOP");
    EditOP = MakeEdit(p, "EditOP");
    lblCMT = MakeLabel(p, "lblCMT");
    EditCMT = MakeEdit(p, "EditCMT");
    lblNW = MakeLabel(p, "lblNW");
    EditNW = MakeEdit(p, "EditNW", 9);
    lblCCD = MakeLabel(p, "lblCCD");
    EditCCD = MakeEdit(p, "EditCCD");
    lblUO = MakeLabel(p, "lblUO");
    EditUO = MakeEdit(p, "EditUO", 9);
    // The rows go down the page in this order. EditDTS is not tagged below, so it never gets the
    // editable colour.
    const std::pair<QLabel*, QWidget*> rows[] = {
        {lblDTS, EditDTS}, {lblCID, EditCID}, {lblFID, EditFID}, {lblFT, cbxFT},  {lblOL, EditOL},
        {lblTL, EditTL},   {lblCDF, cbxCDF},  {lblTT, cbxTT},    {lblOP, EditOP}, {lblCMT, EditCMT},
        {lblNW, EditNW},   {lblCCD, EditCCD}, {lblUO, EditUO}};
    for (const auto& [label, box] : rows) AddRow(grid, label, box);
    // An empty stretching row under the last one keeps the rows at the top of the page.
    grid->setRowStretch(grid->rowCount(), 1);
    for (QWidget* w : std::initializer_list<QWidget*>{EditCID, EditFID, cbxFT, EditOL, EditTL, cbxCDF, cbxTT, EditOP,
                                                      EditCMT, EditNW, EditCCD, EditUO})
        w->setProperty("Tag", kEditableTag);
    // Filled, and CCD and UO taken back, but never shown.
    for (QWidget* w : std::initializer_list<QWidget*>{lblNW, EditNW, lblCCD, EditCCD, lblUO, EditUO}) w->hide();
    // When editing ends, IntValueEditExit rewrites the text of these two boxes, as it does for
    // EditBC.
    for (QLineEdit* e : {EditNW, EditUO})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { IntValueEditExit(e); });
}

void TfrmMelidra::BuildSupplierTab() {
    tbsSupParams = AddPage(pgcRefInfo, "tbsSupParams");
    QWidget* p = tbsSupParams;
    QGridLayout* grid = PageGrid(p);
    // The labels and edits are paired by index, and row i takes both.
    const std::pair<QLabel**, const char*> labels[] = {
        {&lblSN, "lblSN"},     {&lblMFID, "lblMFID"}, {&lblOTDR, "lblOTDR"}, {&lblOMID, "lblOMID"},
        {&lblOMSN, "lblOMSN"}, {&lblSR, "lblSR"},     {&lblOT, "lblOT"}};
    const std::pair<QLineEdit**, const char*> edits[] = {
        {&EditSN, "EditSN"},     {&EditMFID, "EditMFID"}, {&EditOTDR, "EditOTDR"}, {&EditOMID, "EditOMID"},
        {&EditOMSN, "EditOMSN"}, {&EditSR, "EditSR"},     {&EditOT, "EditOT"}};
    for (size_t i = 0; i < std::size(labels); ++i) {
        *labels[i].first = MakeLabel(p, labels[i].second);
        *edits[i].first = MakeEdit(p, edits[i].second);
        AddRow(grid, *labels[i].first, *edits[i].first);
    }
    grid->setRowStretch(grid->rowCount(), 1);
}

void TfrmMelidra::BuildMeasurementTab() {
    tbsMeasParams = AddPage(pgcRefInfo, "tbsMeasParams");
    QWidget* p = tbsMeasParams;
    auto* column = new QVBoxLayout(p);
    column->setContentsMargins(0, 0, 0, 0);
    // The rows get a widget of their own, so that panBottom and the stretch can follow them in one
    // column.
    auto* rows = new QWidget(p);
    QGridLayout* grid = PageGrid(rows);
    column->addWidget(rows);
    lblAW = MakeLabel(rows, "lblAW");
    EditAW = MakeEdit(rows, "EditAW");
    lblAWUnit = MakeLabel(rows, "lblAWUnit");
    lblGI = MakeLabel(rows, "lblGI");
    EditGI = MakeEdit(rows, "EditGI");
    lblLmax = MakeLabel(rows, "lblLmax");
    EditLmax = MakeEdit(rows, "EditLmax");
    lblLmaxUnit = MakeLabel(rows, "lblLmaxUnit");
    lblL1 = MakeLabel(rows, "lblL1");
    EditL1 = MakeEdit(rows, "EditL1");
    lblL1Unit = MakeLabel(rows, "lblL1Unit");
    lblL2 = MakeLabel(rows, "lblL2");
    EditL2 = MakeEdit(rows, "EditL2");
    lblL2Unit = MakeLabel(rows, "lblL2Unit");
    lblLres = MakeLabel(rows, "lblLres");
    EditLres = MakeEdit(rows, "EditLres");
    lblLresUnit = MakeLabel(rows, "lblLresUnit");
    lblPulse = MakeLabel(rows, "lblPulse");
    EditPulse = MakeEdit(rows, "EditPulse");
    lblPulseUnit = MakeLabel(rows, "lblPulseUnit");
    AddRow(grid, lblAW, EditAW, lblAWUnit);
    AddRow(grid, lblGI, EditGI);
    AddRow(grid, lblLmax, EditLmax, lblLmaxUnit);
    AddRow(grid, lblL1, EditL1, lblL1Unit);
    AddRow(grid, lblL2, EditL2, lblL2Unit);
    AddRow(grid, lblLres, EditLres, lblLresUnit);
    AddRow(grid, lblPulse, EditPulse, lblPulseUnit);
    // The three averaging rows share one place; FillControls shows one of them.
    lblNAV = MakeLabel(rows, "lblNAV");
    EditNAV = MakeEdit(rows, "EditNAV");
    lblTime = MakeLabel(rows, "lblTime");
    EditTime = MakeEdit(rows, "EditTime");
    lblRefresh = MakeLabel(rows, "lblRefresh");
    EditRefresh = MakeEdit(rows, "EditRefresh");
    // All three pairs go into the same cell of the next free row; since only one pair is visible
    // at a time, they share that place.
    const int averaging = grid->rowCount();
    const std::pair<QLabel*, QLineEdit*> place[] = {{lblNAV, EditNAV}, {lblTime, EditTime}, {lblRefresh, EditRefresh}};
    for (const auto& [label, edit] : place) {
        grid->addWidget(label, averaging, 0);
        grid->addWidget(edit, averaging, 1);
        label->setBuddy(edit);
    }

    panBottom = new QFrame(p);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    auto* flags = new QVBoxLayout(panBottom);
    cbxHiRes = new QCheckBox(panBottom);
    cbxHiRes->setObjectName(QStringLiteral("cbxHiRes"));
    cbxLoPow = new QCheckBox(panBottom);
    cbxLoPow->setObjectName(QStringLiteral("cbxLoPow"));
    flags->addWidget(cbxHiRes);
    flags->addWidget(cbxLoPow);
    panBottom->setEnabled(false); // the boxes only show flags
    column->addWidget(panBottom);
    column->addStretch(1);
}

void TfrmMelidra::BuildAnalysisTab() {
    tbsAnalyseParams = AddPage(pgcRefInfo, "tbsAnalyseParams");
    QWidget* p = tbsAnalyseParams;
    auto* column = new QVBoxLayout(p);
    auto* top = new QGridLayout;
    column->addLayout(top);
    lblBC = MakeLabel(p, "lblBC");
    EditBC = MakeEdit(p, "EditBC", 9);
    lblBCU = MakeLabel(p, "lblBCU");
    AddRow(top, lblBC, EditBC, lblBCU);
    connect(EditBC, &QLineEdit::editingFinished, this, [this] { IntValueEditExit(EditBC); });

    // A group box, so the text LoadTexts gives it is the frame's title; its four rows of label,
    // box and unit are laid out inside it.
    lblTH = new QGroupBox(p);
    lblTH->setObjectName(QStringLiteral("lblTH"));
    auto* grid = new QGridLayout(lblTH);
    const struct {
        QLabel** label;
        QLineEdit** edit;
        QLabel** unit;
        const char* names[3];
    } rows[] = {{&lblLT, &EditLT, &lblLTU, {"lblLT", "EditLT", "lblLTU"}},
                {&lblRT, &EditRT, &lblRTU, {"lblRT", "EditRT", "lblRTU"}},
                {&lblET, &EditET, &lblETU, {"lblET", "EditET", "lblETU"}},
                {&lblCT, &EditCT, &lblCTU, {"lblCT", "EditCT", "lblCTU"}}};
    for (const auto& r : rows) {
        *r.label = MakeLabel(lblTH, r.names[0]);
        *r.edit = MakeEdit(lblTH, r.names[1]);
        *r.unit = MakeLabel(lblTH, r.names[2]);
        AddRow(grid, *r.label, *r.edit, *r.unit);
    }
    column->addWidget(lblTH);
    column->addStretch(1);
}

void TfrmMelidra::BuildButtons() {
    panButtons = new QFrame(this);
    panButtons->setObjectName(QStringLiteral("panButtons"));
    panButtons->setFixedWidth(kButtonsWidth);
    auto* column = new QVBoxLayout(panButtons);
    column->setContentsMargins(6, 24, 6, 6);
    // The buttons go top to bottom in this order, and a gap after Cancel sets Copy and Paste
    // apart.
    const std::pair<QPushButton**, const char*> buttons[] = {
        {&btnOk, "btnOk"}, {&btnCancel, "btnCancel"}, {&btnCopy, "btnCopy"}, {&btnPaste, "btnPaste"}};
    for (const auto& [button, name] : buttons) {
        *button = new QPushButton(panButtons);
        (*button)->setObjectName(QString::fromLatin1(name));
        column->addWidget(*button);
        if (*button == btnCancel) column->addSpacing(16);
    }
    // Shows the name of the trace held in the clipboard; word wrap keeps a long name inside the
    // fixed column.
    lblFileName = MakeLabel(panButtons, "lblFileName");
    lblFileName->setWordWrap(true);
    column->addWidget(lblFileName);
    column->addStretch(1);
    // Enter presses Ok. Cancel ends exec with mrCancel and takes nothing back.
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { Ok(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { Copy(); });
    connect(btnPaste, &QPushButton::clicked, this, [this] { Paste(); });
}

// ---- Shows ----------------------------------------------------------------------------------

void TfrmMelidra::ShowTrace(TRef* holder, int readOnly) {
    // Frees the file trace of an earlier show before the holder's trace takes its place.
    EndShow();
    if (!holder) return;
    // Only the file part of the holder's name is shown, decoded from the file system's encoding.
    DisplayName = ModelTextOfName(FilePartOf(holder->FileName.c_str()).c_str());
    // The form borrows this trace and EndShow only forgets it. With FileMode 0, Ok takes the
    // values back into it and writes no file.
    Trace = holder->SorData;
    FileMode = 0;
    ReadOnly = readOnly;
    Prepare();
    FillControls();
}

bool TfrmMelidra::ShowFile(const char* path, const char* displayName, int readOnly) {
    EndShow();
    // The file read is the file written: a name with blanks at its ends is read and written
    // without them.
    FilePath = TString(path ? path : "").Trim();
    DisplayName = ModelTextOfName(displayName);
    FileMode = 1;
    ReadOnly = readOnly;
    // The texts first, so that an error is told in the user's language.
    Prepare();
    fileTrace = std::make_unique<TSorData>();
    bool read = false;
    // A folder fails to read, and a pipe or a device would keep the reader waiting.
    if (IsRegularFile(FilePath.c_str())) {
        // A read counts only when it ends with status sfOk; an exception while reading counts as a
        // failure.
        try {
            TSorFile file(FilePath.c_str(), "rb");
            fileTrace->Read(&file);
            read = file.status == sfOk;
        } catch (...) {
            read = false;
        }
    }
    // Trace stays null because EndShow cleared it, so nothing is filled and the caller gets false.
    // The box takes the path as its title and the read-error text in the language that Prepare
    // loaded.
    if (!read) {
        LogError('D', "error loading data from file", FilePath.c_str());
        fileTrace.reset();
        QMessageBox box(QMessageBox::Critical, QFile::decodeName(FilePath.c_str()),
                        TStringToUnicodeString(Strings->Get(kTextReadError)), QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        return false;
    }
    // The form owns the file trace until the next EndShow.
    Trace = fileTrace.get();
    FillControls();
    return true;
}

// Trace is cleared before the trace it may point to is freed, so it never points at a freed file
// trace.
void TfrmMelidra::EndShow() {
    Trace = nullptr;
    fileTrace.reset();
}

// The same border hints are kept and only the window kind changes; it is called before exec shows
// the form.
void TfrmMelidra::SetToolWindow() { setWindowFlags(Qt::Tool | kBorderHints); }

void TfrmMelidra::showEvent(QShowEvent* event) {
    // The base handler runs first, then the form is centred on its screen, e.g. an available area
    // of 1920x1040 and a 480x331 form put the top left at (720, 355).
    QDialog::showEvent(event);
    // In the middle of the desktop.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// ---- Preparing and filling ------------------------------------------------------------------

void TfrmMelidra::Prepare() {
    // Each show starts out unchanged; CollectControls, Ok and Paste set the flag.
    Changed = 0;
    // Only the distance unit and the language matter here; without a preferences section the
    // defaults hold: kilometres and the built-in English texts.
    TRefPreferences preferences;
    // Defaults first, so a value the stored preferences lack keeps its default.
    preferences.SetDefaults();
    preferences.Load();
    LenUnit->SetType(preferences.DistanceUnit);
    languageFile = preferences.LanguageFile;
    // SetUnitLabels comes after LoadTexts because it reads unit names that LoadTexts loads into
    // LenUnit.
    LoadTexts();
    SetUnitLabels();
}

void TfrmMelidra::LoadTexts() {
    // Each show loads the built-in texts again before any language file.
    LoadBuiltInTexts(*Strings);
    // A language that cannot be loaded is logged; the built-in texts stay.
    if (languageFile.Length() != 0) LoadLanguageTexts(*Strings, languageFile.c_str(), ExecutableDir(), nullptr);

    // Each control paired with the id of its text in Strings.
    const std::pair<QObject*, int> texts[] = {
        {tbsGenParams, 20100}, {tbsSupParams, 20200}, {tbsMeasParams, 26001}, {tbsAnalyseParams, 20400},
        {lblDTS, 20301},       {lblCID, 20101},       {lblFID, 20102},        {lblFT, 20110},
        {lblOL, 20104},        {lblTL, 20105},        {lblCDF, 20107},        {lblTT, 20305},
        {lblOP, 20109},        {lblCMT, 2530},        {lblNW, 20103},         {lblCCD, 20106},
        {lblUO, 20108},        {lblSN, 20201},        {lblMFID, 20202},       {lblOTDR, 20203},
        {lblOMID, 20204},      {lblOMSN, 20205},      {lblSR, 20206},         {lblOT, 20207},
        {lblAW, 20302},        {lblGI, 26003},        {lblLmax, 26004},       {lblL1, 26005},
        {lblL2, 26006},        {lblLres, 26007},      {lblPulse, 26008},      {lblNAV, 26101},
        {lblTime, 26102},      {lblRefresh, 26111},   {cbxHiRes, 26201},      {cbxLoPow, 26202},
        {lblBC, 20304},        {lblTH, 29001},        {lblLT, 29002},         {lblRT, 29003},
        {lblET, 29004},        {lblCT, 29005},        {btnOk, 1000},          {btnCancel, 1001},
        {btnCopy, 1008},       {btnPaste, 1009}};
    for (const auto& [control, id] : texts) LocalizeComponent(control, Strings.get(), id);

    const TString fontName = Strings->GetFontName();
    struct TList {
        QComboBox* box;
        std::vector<int> ids;
    };
    // The item order is the index order that FillControls selects by and CollectControls hands
    // back: the fibre type texts, then three condition items, then four trace type items.
    const TList lists[] = {
        {cbxFT, {std::begin(kFiberTypeTextIds), std::end(kFiberTypeTextIds)}},
        {cbxCDF, {kConditionItems[0].TextId, kConditionItems[1].TextId, kConditionItems[2].TextId}},
        {cbxTT,
         {kTraceTypeItems[0].TextId, kTraceTypeItems[1].TextId, kTraceTypeItems[2].TextId, kTraceTypeItems[3].TextId}}};
    for (const TList& list : lists) {
        if (fontName.Length() != 0) {
            QFont font = list.box->font();
            font.setFamily(TStringToUnicodeString(fontName));
            list.box->setFont(font);
        }
        // Clearing also drops the current item, which is why a show fills the boxes only after
        // this.
        list.box->clear();
        for (int id : list.ids) list.box->addItem(TStringToUnicodeString(Strings->Get(id)));
    }

    // The caption is made from the caption text, the display name and the file path, and is set in
    // the language's font and charset.
    const TString caption = InfoCaption(Strings->Get(kTextCaption), DisplayName, FilePath);
    LocalizeComponentText(this, fontName.c_str(), Strings->GetCharset().c_str(), caption.c_str());
    LenUnit->LoadNames(Strings.get());
    // This comes last, once the tab texts are in the new language and font.
    FitPagesToTabs();
}

void TfrmMelidra::FitPagesToTabs() {
    // The pages keep their width unless the tabs' texts, in this language and font, need more:
    // then the form grows by what they need, so that no tab's text is cut.
    QTabBar* bar = pgcRefInfo->tabBar();
    // Without elision the tab bar's size hint is the width its full texts need.
    bar->setElideMode(Qt::ElideNone);
    // e.g. a tab bar hint of 420 and a frame width of 1 give 422, so the form becomes 480 - 391 +
    // 422 = 511 wide. A hint that fits keeps 391 and 480.
    const int pages = std::max(kPagesWidth, bar->sizeHint().width() +
                                                2 * pgcRefInfo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    pgcRefInfo->setFixedWidth(pages);
    setFixedSize(kClientWidth - kPagesWidth + pages, kClientHeight);
}

void TfrmMelidra::SetUnitLabels() {
    const TString font = Strings->GetFontName(), charset = Strings->GetCharset();
    auto set = [&](QLabel* label, const char* text) {
        LocalizeComponentText(label, font.c_str(), charset.c_str(), text);
    };
    set(lblAWUnit, Strings->Get(kTextNanometre).c_str());
    // The three distance labels take the unit's long name; resolution and pulse take its short
    // name and its time unit.
    for (QLabel* l : {lblLmaxUnit, lblL1Unit, lblL2Unit}) set(l, LenUnit->GetName());
    set(lblLresUnit, LenUnit->GetShortUnitName());
    set(lblPulseUnit, LenUnit->GetTimeUnitName());
    for (QLabel* l : {lblBCU, lblLTU, lblRTU, lblETU}) set(l, LenUnit->GetLevelUnitName());
    // The unit of the last threshold is the level unit over the name of kilometres, whichever
    // distance unit is chosen.
    const std::string perKm = std::string(LenUnit->GetLevelUnitName()) + "/" + LenUnit->GetNameOf(TLenUnit::nmKm);
    set(lblCTU, perKm.c_str());
}

void TfrmMelidra::FillControls() {
    // Nothing is filled without a trace.
    if (!Trace) return;
    const bool readOnly = ReadOnly != 0;
    btnOk->setEnabled(!readOnly);
    // A read-only show hides the clipboard buttons and name and makes every line edit read-only.
    // Tagged boxes then take the button-face colour, and otherwise the window colour.
    for (QWidget* w : std::initializer_list<QWidget*>{btnCopy, btnPaste, lblFileName}) w->setVisible(!readOnly);
    for (QComboBox* box : {cbxFT, cbxCDF, cbxTT}) box->setEnabled(!readOnly);
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->setReadOnly(readOnly);
    for (QWidget* w : findChildren<QWidget*>())
        if (IsEditable(w)) SetBoxColour(w, readOnly);

    // Used without a null check, so the trace must carry all three blocks and FxdParams.
    const TSorBlockGeneralParameters& gen = *Trace->GenParams;
    const TSorBlockSupplierParameters& sup = *Trace->SupParams;
    const TSorBlockQZVParameters& q = *Trace->QZVParams;
    // The numbers come already formatted in the chosen units from InfoTexts, while the trace's
    // texts go in as they are.
    const TInfoTexts t = InfoTexts(*Trace, *LenUnit);
    auto show = [](QLineEdit* edit, const TString& text) { edit->setText(TStringToUnicodeString(text)); };
    // The number texts are Latin-1 and go in byte for byte.
    auto number = [](QLineEdit* edit, const std::string& text) { edit->setText(QString::fromLatin1(text.c_str())); };

    number(EditDTS, t.DTS);
    show(EditCID, gen.CID);
    show(EditFID, gen.FID);
    cbxFT->setCurrentIndex(FiberTypeItem(gen.FT));
    show(EditOL, gen.OL);
    show(EditTL, gen.TL);
    cbxCDF->setCurrentIndex(0);
    cbxCDF->setCurrentIndex(CodeItem(kConditionItems, kConditionItemCount, gen.CDF));
    cbxTT->setCurrentIndex(0);
    cbxTT->setCurrentIndex(CodeItem(kTraceTypeItems, kTraceTypeItemCount, Trace->FxdParams->TT));
    show(EditOP, gen.OP);
    show(EditCMT, gen.CMT);
    number(EditNW, t.NW);
    show(EditCCD, gen.CCD);
    number(EditUO, t.UO);

    const std::pair<QLineEdit*, const TString*> supplier[] = {
        {EditSN, &sup.SN},     {EditMFID, &sup.MFID}, {EditOTDR, &sup.OTDR}, {EditOMID, &sup.OMID},
        {EditOMSN, &sup.OMSN}, {EditSR, &sup.SR},     {EditOT, &sup.OT}};
    for (const auto& [edit, text] : supplier) show(edit, *text);

    const std::pair<QLineEdit*, const std::string*> numbers[] = {
        {EditAW, &t.AW},     {EditGI, &t.GI},       {EditLmax, &t.Lmax}, {EditL1, &t.L1},     {EditL2, &t.L2},
        {EditLres, &t.Lres}, {EditPulse, &t.Pulse}, {EditNAV, &t.NAV},   {EditTime, &t.Time}, {EditRefresh, &t.Refresh},
        {EditBC, &t.BC},     {EditLT, &t.LT},       {EditRT, &t.RT},     {EditET, &t.ET},     {EditCT, &t.CT}};
    for (const auto& [edit, text] : numbers) number(edit, *text);

    // The module serial is edited only for the one mainframe.
    const bool serial = !readOnly && EditMFID->text() == QString::fromLatin1(kSerialEditMainframe);
    // The mainframe text just shown must match all seven characters, trailing blank included. The
    // serial is then editable and coloured like an editable box; otherwise it is read-only in the
    // button-face colour.
    EditOMSN->setReadOnly(!serial);
    SetBoxColour(EditOMSN, !serial);

    // Only the averaging row that AveragingRow picks for this trace is visible.
    const TAveragingRow row = AveragingRow(q);
    const std::pair<TAveragingRow, std::pair<QLabel*, QLineEdit*>> places[] = {
        {arAverages, {lblNAV, EditNAV}}, {arTime, {lblTime, EditTime}}, {arRefresh, {lblRefresh, EditRefresh}}};
    for (const auto& [place, controls] : places) {
        controls.first->setVisible(place == row);
        controls.second->setVisible(place == row);
    }
    cbxHiRes->setChecked(q.IsHighResolution() != 0);
    cbxLoPow->setChecked(q.IsLowPower() != 0);
    // Taken after every box is filled, so a fresh show counts as unchanged.
    RememberShownValues();
}

void TfrmMelidra::RememberShownValues() {
    shownTexts.clear();
    // Only the boxes that CollectControls compares are kept; EditNW, EditBC and the measurement
    // boxes are not.
    for (QLineEdit* edit : {EditCID, EditFID, EditOL, EditTL, EditCCD, EditOP, EditCMT, EditUO, EditOMSN})
        shownTexts[edit] = edit->text();
    shownItems.clear();
    for (QComboBox* box : {cbxFT, cbxCDF, cbxTT}) shownItems[box] = box->currentIndex();
}

// A box missing from the snapshot counts as changed.
bool TfrmMelidra::TextChanged(const QLineEdit* edit) const {
    auto shown = shownTexts.find(edit);
    return shown == shownTexts.end() || shown->second != edit->text();
}

bool TfrmMelidra::ItemChanged(const QComboBox* box) const {
    auto shown = shownItems.find(box);
    return shown == shownItems.end() || shown->second != box->currentIndex();
}

// ---- Taking values back ---------------------------------------------------------------------

void TfrmMelidra::CollectControls() {
    // A read-only show takes nothing back.
    if (ReadOnly || !Trace) return;
    TInfoEdits edits;
    const std::pair<QLineEdit*, std::optional<TString>*> texts[] = {
        {EditCID, &edits.CID}, {EditFID, &edits.FID}, {EditOL, &edits.OL},  {EditTL, &edits.TL},
        {EditCCD, &edits.CCD}, {EditOP, &edits.OP},   {EditCMT, &edits.CMT}};
    // Only a box whose text differs from the snapshot sets its field, and the other fields stay
    // empty optionals.
    for (const auto& [edit, field] : texts)
        if (TextChanged(edit)) *field = UnicodeStringToTString(edit->text());
    if (ItemChanged(cbxFT)) edits.FiberTypeItem = cbxFT->currentIndex();
    if (ItemChanged(cbxCDF)) edits.ConditionItem = cbxCDF->currentIndex();
    if (ItemChanged(cbxTT)) edits.TraceTypeItem = cbxTT->currentIndex();
    // UO goes back as the integer that LeadingInteger reads from the start of its text.
    if (TextChanged(EditUO)) edits.UO = LeadingInteger(UnicodeStringToTString(EditUO->text()).c_str());
    // The serial is taken back only while FillControls left it editable.
    if (!EditOMSN->isReadOnly() && TextChanged(EditOMSN)) edits.OMSN = UnicodeStringToTString(EditOMSN->text());
    TakeBackEdits(*Trace, edits);
    // What the trace holds now is what later changes are told from.
    RememberShownValues();
    // Changed is set even when no box differed.
    Changed = 1;
}

void TfrmMelidra::Ok() {
    if (!Trace || ReadOnly) return;
    CollectControls();
    // In file mode the edited trace is written over the file it was read from.
    if (FileMode) {
        bool written = false;
        try {
            written = WriteSorFile(*Trace, FilePath.c_str());
        } catch (...) {
            written = false;
        }
        if (!written) {
            // The old file is as it was: nothing changed.
            Changed = 0;
            // The box is modal over the whole application, and afterwards the dialog ends with
            // mrCancel even though the trace in memory already holds the edits.
            QMessageBox box(QMessageBox::Critical, QFile::decodeName(FilePath.c_str()),
                            TStringToUnicodeString(Strings->Get(kTextWriteError)), QMessageBox::Ok, this);
            box.setWindowModality(Qt::ApplicationModal);
            box.exec();
            done(mrCancel);
            return;
        }
    }
    // A trace the caller holds is changed in memory only, and exec returns mrOk.
    Changed = 1;
    done(mrOk);
}

void TfrmMelidra::Copy() {
    if (!Trace || ReadOnly) return;
    // The clipboard takes the values being edited, not only those last filled.
    CollectControls();
    Clipboard->AssignInfo(*Trace, 0);
    // The name shown under the buttons, which is also written with the clipboard file.
    clipboardName = ShownName(DisplayName, FilePath);
    lblFileName->setText(TStringToUnicodeString(clipboardName));
}

void TfrmMelidra::Paste() {
    if (!Trace || ReadOnly) return;
    // The pasted values replace the trace's own. Because FillControls takes a new snapshot, the
    // change is marked here.
    Trace->AssignInfo(*Clipboard, 0);
    FillControls();
    Changed = 1;
}

void TfrmMelidra::IntValueEditExit(QLineEdit* sender) {
    // A read-only box keeps its text.
    if (!sender || sender->isReadOnly()) return;
    const std::string text = IntValueText(UnicodeStringToTString(sender->text()).c_str());
    sender->setText(QString::fromLatin1(text.c_str()));
}

void TfrmMelidra::FormDestroy() {
    // Writes back to the same file the constructor read, and only when a clipboard exists.
    if (!Clipboard) return;
    try {
        WriteClipboardFile(ExecutableDir() + kClipboardFileName, *Clipboard, clipboardName);
    } catch (...) {
        // Nothing may leave the form's end; a file that cannot be written keeps its old clipboard.
    }
}
