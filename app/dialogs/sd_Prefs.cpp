/*
 * Lets the user edit the program's preferences on four tabs: general, trace, start and exit, and
 * desktop integration. Build creates the widgets once. Every show runs FormShow, which localizes,
 * refills the language and option file lists from the program folder and then calls
 * ShowPreferences to copy Preferences into the widgets. Ok copies the widgets back into
 * Preferences and saves them to iniPath; Reset restores the defaults into Preferences and the
 * widgets. Each check box has a caption label recorded in labelBoxes, and the event filter lets a
 * click on that label toggle its box. cbxSaveAsExClick and cbxFileAutonumberingClick keep the
 * dependent boxes enabled or disabled.
 */
#include "app/dialogs/sd_Prefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"
#include "app/base/SettingsReport.h"
#include "app/dialogs/sd_PrefsCore.h"
#include "host/modules/Modules.h"
#include "model/LenUnit.h"

namespace {

// Preference flags are 0 or 1 integers; any non-zero value checks the box.
void SetChecked(QCheckBox* box, int32_t flag) { box->setChecked(flag != 0); }
int32_t Flag(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

// A file name as the list shows it, and back as stored (the bytes the folder holds).
QString Shown(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

// Selects the item equal to name, or nothing.
void SelectFile(QComboBox* list, const TString& name) {
    // The selection is cleared first, so a name that is not listed leaves nothing selected. The
    // comparison uses the raw bytes kept as item data, not the shown text; if two items match, the
    // last one wins.
    list->setCurrentIndex(-1);
    for (int i = 0; i < list->count(); ++i)
        if (list->itemData(i).toByteArray() == QByteArray(name.c_str())) list->setCurrentIndex(i);
}
TString ChosenFile(const QComboBox* list) {
    // With nothing selected the chosen file is an empty string.
    if (list->currentIndex() < 0) return TString();
    return list->currentData().toByteArray().toStdString().c_str();
}

// The list is filled as the dialog shows, after it took its size: it is made at least as wide
// as its longest name, so that no name is cut.
void FillFiles(QComboBox* list, const std::vector<std::string>& names) {
    list->clear();
    // The text is decoded for display, while the data keeps the original bytes, so ChosenFile
    // returns exactly the stored name.
    for (const std::string& n : names) list->addItem(Shown(n), QByteArray::fromStdString(n));
    list->setMinimumWidth(list->sizeHint().width());
}

} // namespace

TfrmPreferences::TfrmPreferences(QWidget* owner, const std::string& dir, const std::string& ini, TModules* m)
    : QDialog(owner), appDir(dir), iniPath(ini), modules(m) {
    Build();
    // The MoveOnClick row is built but hidden with its label. Its flag still passes unchanged
    // through ShowPreferences and Ok.
    cbxMoveOnClick->hide();
    LabelOf(cbxMoveOnClick)->hide();
    pgcRefInfo->setCurrentWidget(tbsGeneral);
}

QLabel* TfrmPreferences::Label(QWidget* parent, const char* name, int textId) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // A textId of 0 leaves the label without text.
    if (textId) LocalizeById(label, textId);
    return label;
}

QCheckBox* TfrmPreferences::CheckRow(QWidget* page, QGridLayout* grid, int row, const char* name, int textId,
                                     int column) {
    auto* box = new QCheckBox(page);
    box->setObjectName(name);
    // name + 3 skips the "cbx" prefix that every name passed here has: "cbxShowGrid" gives the
    // label "lblShowGrid".
    const std::string labelName = std::string("lbl") + (name + 3);
    QLabel* label = Label(page, labelName.c_str(), textId);
    label->installEventFilter(this);
    // This map is what the event filter and LabelOf use to find a label's box; LabelOf searches it
    // one entry at a time.
    labelBoxes[label] = box;
    grid->addWidget(box, row, column);
    grid->addWidget(label, row, column + 1);
    return box;
}

QLabel* TfrmPreferences::LabelOf(QCheckBox* box) const {
    for (const auto& [label, b] : labelBoxes)
        if (b == box) return label;
    return nullptr;
}

void TfrmPreferences::Build() {
    setObjectName("frmPreferences");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* outer = new QHBoxLayout(this);
    pgcRefInfo = new QTabWidget(this);
    pgcRefInfo->setObjectName("pgcRefInfo");
    outer->addWidget(pgcRefInfo, 1);

    // The right-hand buttons.
    auto* panButtons = new QWidget(this);
    panButtons->setObjectName("panButtons");
    auto* buttons = new QVBoxLayout(panButtons);
    btnOk = new QPushButton(panButtons);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(panButtons);
    btnCancel->setObjectName("btnCancel");
    btnReset = new QPushButton(panButtons);
    btnReset->setObjectName("btnReset");
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnReset);
    buttons->addStretch(1);
    outer->addWidget(panButtons);

    // Tabs are added with empty captions. FormShow sets them by index, so the order here (General,
    // Trace, Start and exit, Desktop) must match its pageIds.
    auto page = [this](const char* name) {
        auto* w = new QWidget(pgcRefInfo);
        w->setObjectName(name);
        pgcRefInfo->addTab(w, QString());
        return w;
    };
    auto combo = [](QWidget* parent, const char* name) {
        auto* c = new QComboBox(parent);
        c->setObjectName(name);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return c;
    };

    // General.
    tbsGeneral = page("tbsGeneral");
    auto* g = new QGridLayout(tbsGeneral);
    g->setColumnStretch(1, 1);
    // The caption spans the box and label columns, so the combo lines up in column 2 under the
    // other combos.
    g->addWidget(Label(tbsGeneral, "lblDistanceUnit", 28101), 0, 0, 1, 2);
    cbxDistanceUnit = combo(tbsGeneral, "cbxDistanceUnit");
    g->addWidget(cbxDistanceUnit, 0, 2);
    g->addWidget(Label(tbsGeneral, "lblLanguageFile", 28102), 1, 0, 1, 2);
    cbxLanguageFile = combo(tbsGeneral, "cbxLanguageFile");
    g->addWidget(cbxLanguageFile, 1, 2);
    cbxFileAutonumbering = CheckRow(tbsGeneral, g, 2, "cbxFileAutonumbering", 28114);
    cbxSaveAfter1st = CheckRow(tbsGeneral, g, 3, "cbxSaveAfter1st", 28606);
    cbxSaveAsEx = CheckRow(tbsGeneral, g, 4, "cbxSaveAsEx", 28103);
    cbxSaveAsExNewOnly = CheckRow(tbsGeneral, g, 5, "cbxSaveAsExNewOnly", 28104);
    // The setup file label sits in column 1, in line with the check box captions above it.
    g->addWidget(Label(tbsGeneral, "lblSaveAsExSetupFile", 28105), 6, 1);
    cbxSaveAsExSetupFile = combo(tbsGeneral, "cbxSaveAsExSetupFile");
    g->addWidget(cbxSaveAsExSetupFile, 6, 2);
    cbxPrintColor = CheckRow(tbsGeneral, g, 7, "cbxPrintColor", 28111);
    cbxPrintEx = CheckRow(tbsGeneral, g, 8, "cbxPrintEx", 28112);
    g->addWidget(Label(tbsGeneral, "lblPrintExSetupFile", 28113), 9, 1);
    cbxPrintExSetupFile = combo(tbsGeneral, "cbxPrintExSetupFile");
    g->addWidget(cbxPrintExSetupFile, 9, 2);
    cbxDoFilter = CheckRow(tbsGeneral, g, 10, "cbxDoFilter", 28108);
    cbxDoAuto = CheckRow(tbsGeneral, g, 11, "cbxDoAuto", 28106);
    cbxCopyDescript = CheckRow(tbsGeneral, g, 12, "cbxCopyDescript", 28107);
    cbxDoAutoZoom = CheckRow(tbsGeneral, g, 13, "cbxDoAutoZoom", 28109);
    cbxMaximizeNew = CheckRow(tbsGeneral, g, 14, "cbxMaximizeNew", 28110);
    cbxMoveOnClick = CheckRow(tbsGeneral, g, 15, "cbxMoveOnClick", 28605);
    g->setRowStretch(16, 1);

    // Trace.
    tbsRef = page("tbsRef");
    auto* r = new QGridLayout(tbsRef);
    r->setColumnStretch(1, 1);
    cbxShowGrid = CheckRow(tbsRef, r, 0, "cbxShowGrid", 28301);
    cbxShowEventBar = CheckRow(tbsRef, r, 1, "cbxShowEventBar", 28302);
    cbxShowEventInfo = CheckRow(tbsRef, r, 2, "cbxShowEventInfo", 28315);
    cbxAutoScrollV = CheckRow(tbsRef, r, 3, "cbxAutoScrollV", 28314);
    r->addWidget(Label(tbsRef, "lblZoomMode", 28309), 4, 0, 1, 2);
    cbxZoomMode = combo(tbsRef, "cbxZoomMode");
    r->addWidget(cbxZoomMode, 4, 2);
    grbMarker = new QGroupBox(tbsRef);
    grbMarker->setObjectName("grbMarker");
    LocalizeById(grbMarker, 28303);
    auto* m = new QGridLayout(grbMarker);
    auto slider = [this](const char* name, const TSliderRange& range) {
        auto* s = new QSlider(Qt::Horizontal, grbMarker);
        s->setObjectName(name);
        s->setRange(range.Min, range.Max);
        s->setSingleStep(1);
        // Arrow keys move one step; Page Up and Page Down and the ticks both use the range's Step.
        s->setPageStep(range.Step);
        s->setTickInterval(range.Step);
        s->setTickPosition(QSlider::TicksBelow);
        return s;
    };
    struct TSliderRow {
        const char* caption;
        int captionId;
        const char* slow;
        const char* fast;
        int slowId, fastId;
    };
    trbMarkerSpeedLo = slider("trbMarkerSpeedLo", kMarkerSpeedRange);
    trbMarkerSpeedHi = slider("trbMarkerSpeedHi", kMarkerSpeedRange);
    trbAccelDelay = slider("trbAccelDelay", kAccelDelayRange);
    // The Hi row uses the same slow and fast text ids as the Lo row; FormShow also copies the Lo
    // texts onto the Hi labels.
    const TSliderRow rows[] = {{"lblLoCapt", 28304, "lblLoSlow", "lblLoFast", 2502, 2503},
                               {"lblHiCapt", 28305, "lblHiSlow", "lblHiFast", 2502, 2503},
                               {"lblAccelDelay", 28306, "lblADLess", "lblADMore", 2504, 2505}};
    QSlider* sliders[] = {trbMarkerSpeedLo, trbMarkerSpeedHi, trbAccelDelay};
    // Slider i takes grid rows 2i (its caption) and 2i + 1 (slow label, slider, fast label), so
    // the three sliders fill rows 0 to 5.
    for (int i = 0; i < 3; ++i) {
        m->addWidget(Label(grbMarker, rows[i].caption, rows[i].captionId), i * 2, 0, 1, 3);
        m->addWidget(Label(grbMarker, rows[i].slow, rows[i].slowId), i * 2 + 1, 0);
        m->addWidget(sliders[i], i * 2 + 1, 1);
        m->addWidget(Label(grbMarker, rows[i].fast, rows[i].fastId), i * 2 + 1, 2);
    }
    r->addWidget(grbMarker, 5, 0, 1, 3);
    r->setRowStretch(6, 1);

    // Start and exit.
    tbsStartExit = page("tbsStartExit");
    auto* se = new QVBoxLayout(tbsStartExit);
    grbStart = new QGroupBox(tbsStartExit);
    grbStart->setObjectName("grbStart");
    LocalizeById(grbStart, 28501);
    auto* sg = new QGridLayout(grbStart);
    sg->setColumnStretch(1, 1);
    cbxCheckDevice = CheckRow(grbStart, sg, 0, "cbxCheckDevice", 28503);
    grbExit = new QGroupBox(tbsStartExit);
    grbExit->setObjectName("grbExit");
    LocalizeById(grbExit, 28502);
    auto* eg = new QGridLayout(grbExit);
    eg->setColumnStretch(1, 1);
    cbxConfirmExit = CheckRow(grbExit, eg, 0, "cbxConfirmExit", 28504);
    cbxRemindSave = CheckRow(grbExit, eg, 1, "cbxRemindSave", 28505);
    cbxKeepPosSize = CheckRow(grbExit, eg, 2, "cbxKeepPosSize", 28506);
    cbxKeepWorkDir = CheckRow(grbExit, eg, 3, "cbxKeepWorkDir", 28507);
    se->addWidget(grbStart);
    se->addWidget(grbExit);
    se->addStretch(1);

    // Desktop integration.
    tbsWindows = page("tbsWindows");
    auto* w = new QGridLayout(tbsWindows);
    w->setColumnStretch(1, 1);
    cbxRegExtOnStart = CheckRow(tbsWindows, w, 0, "cbxRegExtOnStart", 28601);
    cbxEnableFilesDrop = CheckRow(tbsWindows, w, 1, "cbxEnableFilesDrop", 28603);
    btnRegExtNow = new QPushButton(tbsWindows);
    btnRegExtNow->setObjectName("btnRegExtNow");
    w->addWidget(btnRegExtNow, 2, 0, 1, 2, Qt::AlignLeft);
    btnCreateShortcut = new QPushButton(tbsWindows);
    btnCreateShortcut->setObjectName("btnCreateShortcut");
    w->addWidget(btnCreateShortcut, 3, 0, 1, 2, Qt::AlignLeft);
    w->setRowStretch(4, 1);

    connect(btnOk, &QPushButton::clicked, this, [this] {
        Ok();
        done(mrOk);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnReset, &QPushButton::clicked, this, [this] { Reset(); });
    // Both SaveAsEx and SaveAfter1st toggles re-run cbxSaveAsExClick.
    connect(cbxSaveAsEx, &QCheckBox::toggled, this, [this] { cbxSaveAsExClick(); });
    connect(cbxSaveAfter1st, &QCheckBox::toggled, this, [this] { cbxSaveAsExClick(); });
    connect(cbxFileAutonumbering, &QCheckBox::toggled, this, [this] { cbxFileAutonumberingClick(); });
    connect(btnRegExtNow, &QPushButton::clicked, this, [this] { btnRegExtNowClick(); });
    connect(btnCreateShortcut, &QPushButton::clicked, this, [this] { btnCreateShortcutClick(); });
}

void TfrmPreferences::showEvent(QShowEvent* event) {
    // FormShow runs before the base showEvent, so the widgets are filled before the dialog
    // appears.
    FormShow();
    QDialog::showEvent(event);
}

void TfrmPreferences::FormShow() {
    // 1. Texts.
    LocalizeById(this, 28001);
    const int pageIds[] = {28100, 28300, 28500, 28600};
    for (int i = 0; i < 4; ++i) pgcRefInfo->setTabText(i, QString::fromStdString(DialogTextUtf8(pageIds[i])));
    LocalizeById(btnOk, 1000);
    LocalizeById(btnCancel, 1001);
    LocalizeById(btnReset, 1002);
    LocalizeById(btnRegExtNow, 28602);
    LocalizeById(btnCreateShortcut, 28604);
    // The Hi labels take the Lo labels' texts after localizing; they are found by object name, and
    // a missing one is skipped.
    for (auto [to, from] : {std::pair{"lblHiSlow", "lblLoSlow"}, std::pair{"lblHiFast", "lblLoFast"}}) {
        auto* target = findChild<QLabel*>(to);
        auto* source = findChild<QLabel*>(from);
        if (target && source) target->setText(source->text());
    }

    // 2. The zoom modes and the distance units.
    cbxZoomMode->clear();
    for (int id = 28310; id <= 28313; ++id) cbxZoomMode->addItem(QString::fromStdString(DialogTextUtf8(id)));
    cbxDistanceUnit->clear();
    TLenUnit own;
    // Uses the process's length unit when there is one, else a default-constructed local one, for
    // the unit names only.
    TLenUnit* unit = ProcessLenUnit() ? ProcessLenUnit() : &own;
    // Five unit names, 0 to 4, so a combo index equals the stored DistanceUnit.
    for (int t = 0; t <= 4; ++t) cbxDistanceUnit->addItem(TStringToUnicodeString(unit->GetNameOf(t)));

    // 3. The languages: the built-in one, then the language files of the program's folder.
    languages = LanguageListItems(appDir);
    cbxLanguageFile->clear();
    for (const std::string& l : languages) cbxLanguageFile->addItem(Shown(l));

    // 4, 5. The option files of the structured save-as and of the extended print.
    FillFiles(cbxSaveAsExSetupFile, FolderFilesWithSuffix(appDir, "._sa"));
    // With no "._sa" file the structured save-as controls are disabled. The later cbxSaveAsExClick
    // then also keeps NewOnly disabled.
    const bool saveAsEx = cbxSaveAsExSetupFile->count() > 0;
    for (QWidget* c : {static_cast<QWidget*>(cbxSaveAsEx), static_cast<QWidget*>(cbxSaveAsExNewOnly),
                       static_cast<QWidget*>(cbxSaveAsExSetupFile)})
        c->setEnabled(saveAsEx);
    FillFiles(cbxPrintExSetupFile, FolderFilesWithSuffix(appDir, "._pe"));
    const bool printEx = cbxPrintExSetupFile->count() > 0;
    cbxPrintEx->setEnabled(printEx);
    cbxPrintExSetupFile->setEnabled(printEx);

    // 6, 7.
    ShowPreferences();
    // Activating the layout again lets the dialog take the widths the refilled lists now need.
    if (layout()) layout()->activate(); // the dialog grows to what the lists now need
}

void TfrmPreferences::ShowPreferences() {
    const TRefPreferences& p = Preferences;
    const std::pair<QCheckBox*, int32_t> flags[] = {
        {cbxFileAutonumbering, p.FileAutonumbering},
        {cbxSaveAfter1st, p.SaveAfter1st},
        {cbxSaveAsEx, p.SaveAsEx},
        {cbxSaveAsExNewOnly, p.SaveAsExNewOnly},
        {cbxPrintColor, p.PrintColor},
        {cbxPrintEx, p.PrintEx},
        {cbxDoFilter, p.DoFilter},
        {cbxDoAuto, p.DoAuto},
        {cbxCopyDescript, p.CopyDescript},
        {cbxDoAutoZoom, p.DoAutoZoom},
        {cbxMaximizeNew, p.MaximizeNew},
        {cbxMoveOnClick, p.MoveOnClick},
        {cbxShowGrid, p.ShowGrid},
        {cbxShowEventBar, p.ShowEventBar},
        {cbxShowEventInfo, p.ShowEventInfo},
        {cbxAutoScrollV, p.AutoScrollV},
        {cbxCheckDevice, p.CheckDevice},
        {cbxConfirmExit, p.ConfirmExit},
        {cbxRemindSave, p.RemindSave},
        {cbxKeepPosSize, p.KeepPosSize},
        {cbxKeepWorkDir, p.KeepWorkDir},
        {cbxRegExtOnStart, p.RegExtOnStart},
        {cbxEnableFilesDrop, p.EnableFilesDrop},
    };
    for (const auto& [box, flag] : flags) SetChecked(box, flag);
    // A stored unit out of range shows no selection. Ok then keeps the stored value, since it
    // writes only a current index of 0 or more.
    cbxDistanceUnit->setCurrentIndex(p.DistanceUnit >= 0 && p.DistanceUnit < cbxDistanceUnit->count() ? p.DistanceUnit
                                                                                                      : -1);
    cbxZoomMode->setCurrentIndex(p.ZoomMode >= 0 && p.ZoomMode < cbxZoomMode->count() ? p.ZoomMode : -1);
    cbxLanguageFile->setCurrentIndex(ItemOfLanguage(languages, p.LanguageFile.c_str()));
    SelectFile(cbxSaveAsExSetupFile, p.SaveAsExSetupFile);
    SelectFile(cbxPrintExSetupFile, p.PrintExSetupFile);
    // Stored values outside a slider's range are clamped before they are shown, so Ok saves the
    // clamped value.
    trbMarkerSpeedLo->setValue(kMarkerSpeedRange.Clamp(p.MarkerSpeedLo));
    trbMarkerSpeedHi->setValue(kMarkerSpeedRange.Clamp(p.MarkerSpeedHi));
    trbAccelDelay->setValue(kAccelDelayRange.Clamp(p.AccelDelay));
    // setChecked emits toggled only when the state changes, so the dependent enabling is run here
    // explicitly.
    cbxSaveAsExClick();
    cbxFileAutonumberingClick();
}

void TfrmPreferences::cbxSaveAsExClick() {
    // Enabled only while the extended Save As is checked and itself enabled (it is not without
    // an option file).
    cbxSaveAsExNewOnly->setEnabled(cbxSaveAsEx->isChecked() && cbxSaveAsEx->isEnabled());
}

void TfrmPreferences::cbxFileAutonumberingClick() { cbxSaveAfter1st->setEnabled(cbxFileAutonumbering->isChecked()); }

void TfrmPreferences::checkBoxManage(QLabel* label) {
    auto it = labelBoxes.find(label);
    // A disabled box is not toggled through its label, just as it cannot be clicked.
    if (it == labelBoxes.end() || !it->second->isEnabled()) return;
    it->second->toggle();
}

bool TfrmPreferences::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (label && labelBoxes.count(label)) {
        // Only mouse events cast successfully; other events and other buttons pass on to QDialog.
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        if (mouse && mouse->button() == Qt::LeftButton) {
            // A double click arrives as release, double click, release. The first release toggles,
            // the double click toggles again, and the flag makes the last release skip, so a
            // double click toggles twice like two single clicks.
            if (event->type() == QEvent::MouseButtonDblClick) {
                labelDoubleClicked = true;
                checkBoxManage(label);
                return true;
            }
            if (event->type() == QEvent::MouseButtonRelease) {
                // A release outside the label does not toggle, so dragging off the label cancels
                // the click.
                if (!labelDoubleClicked && label->rect().contains(mouse->position().toPoint())) checkBoxManage(label);
                labelDoubleClicked = false;
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPreferences::Ok() {
    TRefPreferences& p = Preferences;
    const std::pair<int32_t*, QCheckBox*> flags[] = {
        {&p.FileAutonumbering, cbxFileAutonumbering},
        {&p.SaveAfter1st, cbxSaveAfter1st},
        {&p.SaveAsEx, cbxSaveAsEx},
        {&p.SaveAsExNewOnly, cbxSaveAsExNewOnly},
        {&p.PrintColor, cbxPrintColor},
        {&p.PrintEx, cbxPrintEx},
        {&p.DoFilter, cbxDoFilter},
        {&p.DoAuto, cbxDoAuto},
        {&p.CopyDescript, cbxCopyDescript},
        {&p.DoAutoZoom, cbxDoAutoZoom},
        {&p.MaximizeNew, cbxMaximizeNew},
        {&p.MoveOnClick, cbxMoveOnClick},
        {&p.ShowGrid, cbxShowGrid},
        {&p.ShowEventBar, cbxShowEventBar},
        {&p.ShowEventInfo, cbxShowEventInfo},
        {&p.AutoScrollV, cbxAutoScrollV},
        {&p.CheckDevice, cbxCheckDevice},
        {&p.ConfirmExit, cbxConfirmExit},
        {&p.RemindSave, cbxRemindSave},
        {&p.KeepPosSize, cbxKeepPosSize},
        {&p.KeepWorkDir, cbxKeepWorkDir},
        {&p.RegExtOnStart, cbxRegExtOnStart},
        {&p.EnableFilesDrop, cbxEnableFilesDrop},
    };
    for (const auto& [flag, box] : flags) *flag = Flag(box);
    // An index of -1 keeps the stored value.
    if (cbxDistanceUnit->currentIndex() >= 0) p.DistanceUnit = cbxDistanceUnit->currentIndex();
    if (cbxZoomMode->currentIndex() >= 0) p.ZoomMode = cbxZoomMode->currentIndex();
    p.LanguageFile = LanguageOfItem(languages, cbxLanguageFile->currentIndex()).c_str();
    p.SaveAsExSetupFile = ChosenFile(cbxSaveAsExSetupFile);
    // Without a chosen option file, the structured save-as is switched off even if its box is
    // checked.
    if (p.SaveAsExSetupFile.Length() == 0) p.SaveAsEx = 0;
    p.PrintExSetupFile = ChosenFile(cbxPrintExSetupFile);
    p.MarkerSpeedLo = trbMarkerSpeedLo->value();
    p.MarkerSpeedHi = trbMarkerSpeedHi->value();
    p.AccelDelay = trbAccelDelay->value();
    // The result of p.Save goes to ReportSettingsSave with the path.
    ReportSettingsSave(p.Save(iniPath.c_str()), iniPath);
}

void TfrmPreferences::Reset() {
    // Reset changes Preferences at once but writes nothing; only Ok saves.
    Preferences.SetDefaults();
    ShowPreferences();
}

void TfrmPreferences::btnRegExtNowClick() {
    // Without a modules object both desktop buttons do nothing.
    if (modules) modules->RegisterFileTypes(0, 0);
}

void TfrmPreferences::btnCreateShortcutClick() {
    if (modules) modules->CreateShortcut("", "", "");
}
