/*
 * A Qt dialog for measurement set-up, built in code in two layouts: the full one and the reduced
 * one of the small models. The constructor builds the widgets, gives them their texts, widens the
 * layout to fit those texts, connects the handlers, and copies the device's parameter file into
 * Parameters. The lists stay empty until Open, which the constructor does not call; Open loads the
 * laser-settings file, fills every control and reads the thresholds. Each handler writes the
 * user's choice into Parameters through the sd_SetupCore functions and then refills the lists that
 * depend on it. Those refills block signals so that filling a control does not call a handler
 * again. Ok applies a section box that is still being edited, runs SetupOk and closes with mrOk.
 */
#include "host/forms/sd_SetupForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>
#include <functional>
#include <tuple>

#include "analysis/math/Thresholds.h"
#include "app/base/DialogTexts.h"
#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"
#include "app/base/SettingsReport.h"
#include "app/base/Vcl_util.h"
#include "host/abi/DevInfo.h"
#include "host/abi/MeasParams.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/MeasFile.h"
#include "host/device/OTDR.h"
#include "model/Ini.h"
#include "model/LenUnit.h"

namespace {

// A label that answers a click (and a double click) like the form's clickable labels and
// panels.
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Runs on a left press and on a left double click. When it is empty, clicks on the label do
    // nothing, which is how the reduced dialog leaves its averaging labels.
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && OnClick) OnClick();
        QLabel::mousePressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && OnClick) OnClick();
        QLabel::mouseDoubleClickEvent(event);
    }
};

// The widget is a child of parent, so Qt deletes it along with the parent. The object name is the
// Latin-1 name as given.
template <class W> W* Make(QWidget* parent, const char* name, const QRect& at) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(at);
    return w;
}

// Keyboard tracking is off, so valueChanged fires when typing ends or an arrow steps, not on every
// key. A handler such as GIChange therefore rebuilds the resolution list once per value.
QDoubleSpinBox* SpinEdit(QWidget* parent, const char* name, const QRect& at, int decimals, double step, double min,
                         double max) {
    auto* edit = Make<QDoubleSpinBox>(parent, name, at);
    edit->setDecimals(decimals);
    edit->setSingleStep(step);
    edit->setRange(min, max);
    edit->setKeyboardTracking(false);
    return edit;
}

QString Text(const std::string& text) { return TStringToUnicodeString(text.c_str()); }

} // namespace

// The build steps run in this order because FitTexts measures the captions and unit names that the
// two steps before it set, and the handlers are connected only once the layout is done.
TMeasSetupForm::TMeasSetupForm(QWidget* owner, TOTDR& device, TLenUnit& lenUnit, bool measuring, TSetupKind kind)
    : QDialog(owner), kind(kind), device(&device), thresholds(device.Thresholds), lenUnit(&lenUnit) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    BuildControls();
    SetCaptions();
    SetUnitLabels();
    FitTexts();
    Connect();

    // UnitOTDR is the device's own unit, not a copy, so the current laser chosen here is the
    // device's current laser.
    Parameters = std::make_unique<TArrayParameters>(device.Model, device.ParamFile.c_str());
    UnitOTDR = device.Unit;
    InitialFile = device.LaserFile;
    // While a measurement runs its thread is inside the library: the dialog estimates itself.
    if (!measuring) {
        TOTDR* otdr = &device;
        // The service calls back into the device. While a measurement runs, service stays empty
        // and UpdateAveraging makes its own estimates.
        service = [otdr](unsigned code, int* value, TParametersMF* set) {
            return otdr->ServiceFunction(code, value, set);
        };
    }

    // Centres the dialog on the size that BuildControls and FitTexts set.
    if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

TMeasSetupForm::~TMeasSetupForm() = default;

void TMeasSetupForm::BuildControls() {
    const bool reduced = kind == skReduced;
    setFixedSize(reduced ? 374 : 372, reduced ? 409 : 490);
    // The columns of the grid: labels from x 8, lists at 208 and 110 wide, unit labels at 324.
    // Rows lie 28 pixels apart.
    constexpr int kLabelW = 196, kBoxX = 208, kBoxW = 110, kUnitX = 324, kRowH = 22;
    int y = 8;
    // Places a row's label, and its unit label when unit is given, at the current y; the caller
    // adds the row's control.
    auto row = [&](const char* label, QLabel*& l, const char* unitName, QLabel** unit) {
        l = Make<QLabel>(this, label, QRect(8, y, kLabelW, kRowH));
        if (unit) *unit = Make<QLabel>(this, unitName, QRect(kUnitX, y, 44, kRowH));
    };

    lblUnit = Make<QLabel>(this, "lblUnit", QRect(8, y, kLabelW, kRowH));
    cbxUnit = Make<QComboBox>(this, "cbxUnit", QRect(kBoxX, y, kBoxW, kRowH));
    lblUnit->setBuddy(cbxUnit);
    // Select All exists only in the full dialog. cbxSelectAll and lblSelectAllWL stay null
    // otherwise, and every use below checks for that.
    if (!reduced) {
        cbxSelectAll = Make<QCheckBox>(this, "cbxSelectAll", QRect(kUnitX, y + 3, 16, 16));
        auto* selectAll = Make<TClickLabel>(this, "lblSelectAllWL", QRect(kUnitX + 16, y, 32, kRowH));
        selectAll->OnClick = [this] { checkBoxManage(cbxSelectAll); };
        lblSelectAllWL = selectAll;
    }
    y += 28;
    row("lblGI", lblGI, "", nullptr);
    EditGI = SpinEdit(this, "EditGI", QRect(kBoxX, y, kBoxW, kRowH), 5, 0.00001, 1, 2);
    y += 28;
    row("lblBC", lblBC, "lblBCUnit", &lblBCUnit);
    EditBC = SpinEdit(this, "EditBC", QRect(kBoxX, y, kBoxW, kRowH), 1, 0.1, -90, -40);
    y += 28;
    row("lblLmax", lblLmax, "lblLmaxUnit", &lblLmaxUnit);
    cbxLmax = Make<QComboBox>(this, "cbxLmax", QRect(kBoxX, y, kBoxW, kRowH));
    y += 28;
    row("lblL1", lblL1, "lblL1Unit", &lblL1Unit);
    cbxL1 = Make<QComboBox>(this, "cbxL1", QRect(kBoxX, y, kBoxW, kRowH));
    // Editable, but typed text is never added as an item: LenChange reads it and FillSection
    // rebuilds the lists.
    cbxL1->setEditable(true);
    cbxL1->setInsertPolicy(QComboBox::NoInsert);
    y += 28;
    row("lblL2", lblL2, "lblL2Unit", &lblL2Unit);
    cbxL2 = Make<QComboBox>(this, "cbxL2", QRect(kBoxX, y, kBoxW, kRowH));
    cbxL2->setEditable(true);
    cbxL2->setInsertPolicy(QComboBox::NoInsert);
    y += 28;
    row("lblLres", lblLres, "lblLresUnit", &lblLresUnit);
    cbxLres = Make<QComboBox>(this, "cbxLres", QRect(kBoxX, y, kBoxW, kRowH));
    y += 28;
    row("lblPulse", lblPulse, "lblPulseUnit", &lblPulseUnit);
    cbxPulse = Make<QComboBox>(this, "cbxPulse", QRect(kBoxX, y, kBoxW, kRowH));
    y += 30;

    // Averaging: the radio group with the count and the time lists; the reduced dialog shows
    // the count list alone under its own label.
    rgAver = Make<QGroupBox>(this, "rgAver", QRect(8, y, 356, 60));
    rgAverItem0 = Make<QRadioButton>(rgAver, "rgAverItem0", QRect(8, 10, 20, 20));
    rgAverItem1 = Make<QRadioButton>(rgAver, "rgAverItem1", QRect(8, 34, 20, 20));
    // The button ids 0 and 1 are the IniFlag values that AverIndex returns: 0 for count, 1 for
    // time.
    rgAverGroup = new QButtonGroup(this);
    rgAverGroup->addButton(rgAverItem0, 0);
    rgAverGroup->addButton(rgAverItem1, 1);
    auto* n4096 = Make<TClickLabel>(rgAver, "pnlN4096", QRect(28, 10, 190, 20));
    auto* time = Make<TClickLabel>(rgAver, "pnlTime", QRect(28, 34, 190, 20));
    pnlN4096 = n4096;
    pnlTime = time;
    // In the reduced dialog these labels get no OnClick, so the group they belong to is inert as
    // well as hidden.
    if (!reduced) {
        n4096->OnClick = [this] { pnlN4096Click(); };
        time->OnClick = [this] { pnlTimeClick(); };
    }
    cbxNum = Make<QComboBox>(this, "cbxNum", QRect(kBoxX, y + 10, kBoxW, kRowH));
    cbxTime = Make<QComboBox>(this, "cbxTime", QRect(kBoxX, y + 34, kBoxW, kRowH));
    // Starting items: 1, 2, 4 ... 1024 and one empty item. They remain until UpdateAveraging
    // rebuilds the list; in the other averaging mode only the text of item 0 is replaced.
    for (int n = 1; n <= 1024; n *= 2) cbxNum->addItem(QString::number(n));
    cbxNum->addItem(QString());
    for (const char* t : {"00:05", "00:15", "00:30", "01:00", "03:00", "10:00", "30:00", ""})
        cbxTime->addItem(QString::fromLatin1(t));
    // The reduced dialog moves the count list up to the group's first row under its own label, and
    // advances one row instead of the group's 64 pixels.
    if (reduced) {
        rgAverItem0->setText(QStringLiteral("N * 4096"));
        rgAverItem1->setText(QStringLiteral("TIME"));
        lblNum = Make<QLabel>(this, "lblNum", QRect(8, y, kLabelW, kRowH));
        cbxNum->setGeometry(kBoxX, y, kBoxW, kRowH);
        y += 28;
    } else {
        y += 64;
    }
    // Count mode is checked by default. FillControls then sets the full dialog's group from
    // IniFlag.
    rgAverItem0->setChecked(true);

    grbFast = Make<QGroupBox>(this, "grbFast", QRect(8, y, 356, 44));
    lblRefresh = Make<QLabel>(grbFast, "lblRefresh", QRect(8, 16, 188, kRowH));
    cbxRefreshTime = Make<QComboBox>(grbFast, "cbxRefreshTime", QRect(kBoxX - 8, 16, kBoxW, kRowH));
    lblRefreshUnit = Make<QLabel>(grbFast, "lblRefreshUnit", QRect(kUnitX - 8, 16, 30, kRowH));
    // The reduced dialog hides the fast group and adds no height for it, so the mode group takes
    // its place.
    if (!reduced) y += 48;

    gbxMMode = Make<QGroupBox>(this, "gbxMMode", QRect(8, y, 356, 30));
    cbxHiRes = Make<QCheckBox>(gbxMMode, "cbxHiRes", QRect(8, 8, 16, 16));
    cbxLoPow = Make<QCheckBox>(gbxMMode, "cbxLoPow", QRect(180, 8, 16, 16));
    if (reduced) {
        lblHiRes = Make<QLabel>(gbxMMode, "lblHiRes", QRect(26, 5, 150, 20));
        lblLoPow = Make<QLabel>(gbxMMode, "lblLoPow", QRect(198, 5, 150, 20));
    } else {
        auto* hiRes = Make<TClickLabel>(gbxMMode, "lblHiRes", QRect(26, 5, 150, 20));
        auto* loPow = Make<TClickLabel>(gbxMMode, "lblLoPow", QRect(198, 5, 150, 20));
        hiRes->OnClick = [this] { checkBoxManage(cbxHiRes); };
        loPow->OnClick = [this] { checkBoxManage(cbxLoPow); };
        lblHiRes = hiRes;
        lblLoPow = loPow;
    }
    y += 34;

    lblCaption = Make<QGroupBox>(this, "lblCaption", QRect(8, y, 356, 72));
    auto threshold = [&](int tag, const char* label, QLabel*& l, const char* editName, QDoubleSpinBox*& edit,
                         const char* unitName, QLabel*& unit, int x, int top) {
        // Only tags 1 to 4 are passed here, and ThresholdEdit returns limits for each of them, so
        // limits is never null.
        const TThresholdEdit* limits = ThresholdEdit(tag);
        l = Make<QLabel>(lblCaption, label, QRect(x, top, 96, kRowH));
        edit = SpinEdit(lblCaption, editName, QRect(x + 98, top, 56, kRowH), limits->Decimals, limits->Step,
                        limits->Min, limits->Max);
        edit->setProperty("tag", tag);
        unit = Make<QLabel>(lblCaption, unitName, QRect(x + 156, top, 18, kRowH));
    };
    threshold(1, "lblLT", lblLT, "EditLT", EditLT, "lblLTU", lblLTU, 4, 18);
    threshold(2, "lblRT", lblRT, "EditRT", EditRT, "lblRTU", lblRTU, 4, 44);
    threshold(3, "lblET", lblET, "EditET", EditET, "lblETU", lblETU, 180, 18);
    threshold(4, "lblCT", lblCT, "EditCT", EditCT, "lblCTU", lblCTU, 180, 44);
    // The fibre-loss unit reads level per km, so its label gets room for 40 pixels rather than 18.
    lblCTU->setGeometry(lblCTU->x(), lblCTU->y(), 40, kRowH);
    y += 76;

    // Placed from the fixed size set above. FitTexts re-places it if the form grows wider.
    panBottom = Make<QFrame>(this, "panBottom", QRect(0, height() - 40, width(), 40));
    btnOk = Make<QPushButton>(panBottom, "btnOk", QRect(width() / 2 - 96, 8, 88, 25));
    btnCancel = Make<QPushButton>(panBottom, "btnCancel", QRect(width() / 2 + 8, 8, 88, 25));
    btnOk->setDefault(true);

    // The reduced dialog hides and disables the averaging group, the time list and the fast group,
    // but keeps the fibre-loss threshold. The full dialog hides that threshold.
    if (reduced) {
        rgAver->hide();
        rgAver->setEnabled(false);
        pnlN4096->hide();
        pnlTime->hide();
        cbxTime->hide();
        cbxTime->setEnabled(false);
        grbFast->hide();
        grbFast->setEnabled(false);
    } else {
        lblCT->hide();
        EditCT->hide();
        lblCTU->hide();
    }
}

void TMeasSetupForm::Connect() {
    // activated is emitted only for a user's choice, not for setCurrentIndex. Filling a list in
    // code therefore never reaches these handlers.
    auto activated = [this](QComboBox* box, std::function<void()> handler) {
        connect(box, &QComboBox::activated, this, [handler] { handler(); });
    };
    activated(cbxUnit, [this] { UnitChange(); });
    activated(cbxLmax, [this] { LenChange(0); });
    activated(cbxL1, [this] { LenChange(1); });
    activated(cbxL2, [this] { LenChange(2); });
    // A typed section value applies when typing ends, either by Enter or by leaving the box;
    // activated covers picking an item from the list.
    connect(cbxL1->lineEdit(), &QLineEdit::editingFinished, this, [this] { LenChange(1); });
    connect(cbxL2->lineEdit(), &QLineEdit::editingFinished, this, [this] { LenChange(2); });
    activated(cbxLres, [this] { cbxLresChange(); });
    activated(cbxPulse, [this] { cbxPulseChange(); });
    activated(cbxNum, [this] { AverChange(1); });
    activated(cbxTime, [this] { AverChange(2); });
    activated(cbxRefreshTime, [this] { RefreshTimeChange(); });
    // idClicked comes only from a user's click. Code that calls setChecked, as the panel clicks
    // do, calls AverChange(0) itself.
    connect(rgAverGroup, &QButtonGroup::idClicked, this, [this] { AverChange(0); });
    // ShowValue blocks these signals while values are shown, so filling an edit does not write
    // back.
    connect(EditBC, &QDoubleSpinBox::valueChanged, this, [this] { BCChange(); });
    connect(EditGI, &QDoubleSpinBox::valueChanged, this, [this] { GIChange(); });
    connect(EditLT, &QDoubleSpinBox::valueChanged, this, [this] { THValueChange(1); });
    connect(EditRT, &QDoubleSpinBox::valueChanged, this, [this] { THValueChange(2); });
    connect(EditET, &QDoubleSpinBox::valueChanged, this, [this] { THValueChange(3); });
    connect(EditCT, &QDoubleSpinBox::valueChanged, this, [this] { THValueChange(4); });
    connect(cbxHiRes, &QCheckBox::clicked, this, [this] { MModeChanged(); });
    connect(cbxLoPow, &QCheckBox::clicked, this, [this] { MModeChanged(); });
    if (cbxSelectAll) connect(cbxSelectAll, &QCheckBox::clicked, this, [this] { cbxSelectAllClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { Ok(); });
    // Cancel writes no file; the choices in Parameters are simply dropped with the dialog.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TMeasSetupForm::Open() {
    // Sets Parameters and the module's current laser from the file, and reports whether the dialog
    // should open with Select All.
    const bool selectAll = OpenLaserSettings(*Parameters, *UnitOTDR, InitialFile.c_str(), device->Error,
                                             kind == skFull ? soSeries : soSingle);
    // The reduced dialog always averages by count; the signal is blocked so IniFlag is not written
    // from this.
    if (kind == skReduced) {
        const QSignalBlocker block(rgAverGroup);
        rgAverItem0->setChecked(true);
    }
    // setChecked emits no clicked, so the laser list is switched to ALL by the direct call, before
    // FillControls shows it.
    if (cbxSelectAll && selectAll) {
        cbxSelectAll->setChecked(true);
        cbxSelectAllClick();
    }
    FillControls();
    // Read last, for the laser that OpenLaserSettings made current.
    ReadThresholds();
}

// ---- steps ----------------------------------------------------------------------------------------

void TMeasSetupForm::SetCaptions() {
    LocalizeById(this, 26001);
    LocalizeById(lblUnit, 26002);
    if (lblSelectAllWL) LocalizeById(lblSelectAllWL, 26205);
    LocalizeById(lblBC, 26009);
    LocalizeById(lblGI, 26003);
    LocalizeById(lblLmax, 26004);
    LocalizeById(lblL1, 26005);
    LocalizeById(lblL2, 26006);
    LocalizeById(lblLres, 26007);
    LocalizeById(lblPulse, 26008);
    if (kind == skFull) {
        LocalizeById(rgAver, 26100);
        LocalizeById(pnlN4096, 26101);
        LocalizeById(pnlTime, 26102);
        LocalizeById(grbFast, 26110);
    } else {
        // In the reduced dialog the count list's own label takes the text id that the full dialog
        // gives pnlN4096. The hidden panels and the fast group share one id.
        LocalizeById(lblNum, 26101);
        LocalizeById(pnlN4096, 26110);
        LocalizeById(pnlTime, 26110);
        LocalizeById(grbFast, 26110);
    }
    LocalizeById(lblRefresh, 26111);
    LocalizeById(lblRefreshUnit, 2011);
    LocalizeById(lblCaption, 29001);
    LocalizeById(lblLT, 29002);
    LocalizeById(lblRT, 29003);
    LocalizeById(lblET, 29004);
    LocalizeById(lblCT, 29005);
    LocalizeById(gbxMMode, 26200);
    LocalizeById(lblHiRes, 26201);
    LocalizeById(lblLoPow, 26202);
    LocalizeById(btnOk, 1000);
    LocalizeById(btnCancel, 1001);
}

void TMeasSetupForm::SetUnitLabels() {
    // The distance unit's name labels the range and both section lists, the short unit labels the
    // resolution, and the time unit labels the pulse.
    const QString distance = TStringToUnicodeString(lenUnit->GetName());
    lblLmaxUnit->setText(distance);
    lblL1Unit->setText(distance);
    lblL2Unit->setText(distance);
    lblLresUnit->setText(TStringToUnicodeString(lenUnit->GetShortUnitName()));
    lblPulseUnit->setText(TStringToUnicodeString(lenUnit->GetTimeUnitName()));
    const QString level = TStringToUnicodeString(lenUnit->GetLevelUnitName());
    lblBCUnit->setText(level);
    lblLTU->setText(level);
    lblRTU->setText(level);
    lblETU->setText(level);
    // Fibre loss is given in the level unit per km of the distance unit.
    lblCTU->setText(level + QLatin1Char('/') + TStringToUnicodeString(lenUnit->GetNameOf(TLenUnit::nmKm)));
}

namespace {

// The width a label needs for its whole text.
int TextWidth(const QLabel* label) { return label ? label->sizeHint().width() : 0; }

// Moves every child of parent that starts at or right of x by dx.
void ShiftFrom(QWidget* parent, int x, int dx) {
    // Only direct children move; the children of group boxes are shifted by separate calls.
    for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->x() >= x) w->move(w->x() + dx, w->y());
}

void Widen(QWidget* w, int dx) {
    // Null widgets are skipped: lblNum in the full dialog, lblSelectAllWL in the reduced one.
    if (w) w->resize(w->width() + dx, w->height());
}

} // namespace

// The layout only ever grows. The label column widens until every label fits, the threshold
// columns are laid out again, and the form widens to the widest right edge found.
void TMeasSetupForm::FitTexts() {
    constexpr int kGap = 6, kMargin = 8;
    // A label's mnemonic leads to the control it names.
    const std::pair<QLabel*, QWidget*> buddies[] = {
        {lblUnit, cbxUnit}, {lblGI, EditGI},    {lblBC, EditBC},    {lblLmax, cbxLmax},
        {lblL1, cbxL1},     {lblL2, cbxL2},     {lblLres, cbxLres}, {lblPulse, cbxPulse},
        {pnlN4096, cbxNum}, {pnlTime, cbxTime}, {lblNum, cbxNum},   {lblRefresh, cbxRefreshTime},
        {lblLT, EditLT},    {lblRT, EditRT},    {lblET, EditET},    {lblCT, EditCT},
    };
    // Null pairs are skipped. pnlN4096 and lblNum both point to cbxNum, and only one of them
    // exists in each dialog.
    for (const auto& [label, control] : buddies)
        if (label && control) label->setBuddy(control);

    // The first column: the labels left of the lists, in the form and in its group boxes.
    const int boxX = cbxUnit->x();
    // need is the x the list column must start at. For example, a label at x 8 whose text is 230
    // pixels wide gives need 8 + 230 + 6 = 244, so dx is 244 - 208 = 36.
    int need = boxX;
    for (QLabel* l : {lblUnit, lblGI, lblBC, lblLmax, lblL1, lblL2, lblLres, lblPulse, lblNum})
        if (l) need = std::max(need, l->x() + TextWidth(l) + kGap);
    for (QLabel* l : {pnlN4096, pnlTime})
        if (l && l->isVisibleTo(this)) need = std::max(need, rgAver->x() + l->x() + TextWidth(l) + kGap);
    if (grbFast->isVisibleTo(this))
        need = std::max(need, grbFast->x() + lblRefresh->x() + TextWidth(lblRefresh) + kGap);
    if (const int dx = need - boxX; dx > 0) {
        // Moves every direct child at or right of the list column: the lists, the unit labels, the
        // Select All box and the averaging lists. The groups start at 8 and stay where they are.
        ShiftFrom(this, boxX, dx);
        // The refresh list and its unit lie inside grbFast, so they are shifted from the refresh
        // list's own x.
        ShiftFrom(grbFast, cbxRefreshTime->x(), dx);
        for (QLabel* l : {lblUnit, lblGI, lblBC, lblLmax, lblL1, lblL2, lblLres, lblPulse, lblNum}) Widen(l, dx);
        for (QWidget* w :
             {static_cast<QWidget*>(pnlN4096), static_cast<QWidget*>(pnlTime), static_cast<QWidget*>(lblRefresh)})
            Widen(w, dx);
    }
    int width = this->width();
    // Unit labels never shrink, and the form must reach each unit label's right edge plus the
    // 8-pixel margin.
    for (QLabel* unit : {lblBCUnit, lblLmaxUnit, lblL1Unit, lblL2Unit, lblLresUnit, lblPulseUnit}) {
        unit->resize(std::max(unit->width(), TextWidth(unit)), unit->height());
        width = std::max(width, unit->x() + unit->width() + kMargin);
    }
    if (lblSelectAllWL) {
        lblSelectAllWL->resize(TextWidth(lblSelectAllWL), lblSelectAllWL->height());
        width = std::max(width, lblSelectAllWL->x() + lblSelectAllWL->width() + kMargin);
    }
    width = std::max(width, grbFast->x() + lblRefreshUnit->x() + TextWidth(lblRefreshUnit) + kMargin);
    if (lblLoPow) width = std::max(width, gbxMMode->x() + lblLoPow->x() + TextWidth(lblLoPow) + kMargin);

    // The thresholds: two columns of label, edit and unit.
    struct TColumn {
        QLabel *a, *b;
        QDoubleSpinBox *editA, *editB;
        QLabel *unitA, *unitB;
    } columns[] = {{lblLT, lblRT, EditLT, EditRT, lblLTU, lblRTU}, {lblET, lblCT, EditET, EditCT, lblETU, lblCTU}};
    // Example with 96-pixel labels, 56-pixel edits and 18-pixel units: column one puts its edits
    // at 102 and its units at 160 to 178. The next column then starts at max(4 + 176, 178 + 6) =
    // 184.
    int x = lblLT->x();
    for (TColumn& c : columns) {
        // The hidden fibre-loss label of the full dialog does not widen the second column.
        const int labelW = std::max({c.a->width(), TextWidth(c.a), c.b->isVisibleTo(this) ? TextWidth(c.b) : 0});
        int right = x;
        for (auto [label, edit, unit] : {std::tuple(c.a, c.editA, c.unitA), std::tuple(c.b, c.editB, c.unitB)}) {
            label->setGeometry(x, label->y(), labelW, label->height());
            edit->move(x + labelW + 2, edit->y());
            unit->setGeometry(edit->x() + edit->width() + 2, unit->y(), std::max(unit->width(), TextWidth(unit)),
                              unit->height());
            // A hidden unit (fibre loss in the full dialog) does not count toward the column's
            // right edge; the first row's unit always counts.
            if (unit->isVisibleTo(this) || unit == c.unitA) right = std::max(right, unit->x() + unit->width());
        }
        x = std::max(x + 176, right + kGap);
    }
    width = std::max(width, lblCaption->x() + x + kMargin);

    // The form and its full-width parts take the width found.
    if (const int dx = width - this->width(); dx > 0) {
        setFixedSize(width, height());
        for (QWidget* w : {static_cast<QWidget*>(rgAver), static_cast<QWidget*>(grbFast),
                           static_cast<QWidget*>(gbxMMode), static_cast<QWidget*>(lblCaption)})
            Widen(w, dx);
        panBottom->setGeometry(0, height() - panBottom->height(), width, panBottom->height());
        btnOk->move(width / 2 - 96, btnOk->y());
        btnCancel->move(width / 2 + 8, btnCancel->y());
    }
}

// Blocks valueChanged, so showing a value neither writes it back nor starts a rebuild such as
// GIChange's.
void TMeasSetupForm::ShowValue(QDoubleSpinBox* edit, double value) {
    const QSignalBlocker block(edit);
    edit->setValue(value);
}

// An index of -1 leaves the list with no selection. Signals are blocked while the items are
// replaced.
void TMeasSetupForm::ShowList(QComboBox* box, const TSetupList& list) {
    const QSignalBlocker block(box);
    box->clear();
    for (const std::string& item : list.Items) box->addItem(Text(item));
    box->setCurrentIndex(list.Index);
}

// The name under which the thresholds are read and written.
TString TMeasSetupForm::CurrentLaserName() const { return UnitOTDR->CurrentLaserName(); }

// The order matters. The offered resolutions depend on the range and section, so FillSection comes
// before FillResolution. FillResolution ends in cbxLresChange, which recomputes the averaging for
// the chosen cycle.
void TMeasSetupForm::FillControls() {
    {
        const QSignalBlocker block(cbxUnit);
        cbxUnit->clear();
        for (const TString& name : LaserNames(*UnitOTDR)) cbxUnit->addItem(TStringToUnicodeString(name));
        // With Select All the list shows ALL. Otherwise it shows the current laser, or no
        // selection when CurLaser is not below TL.
        if (cbxSelectAll && cbxSelectAll->isChecked())
            cbxUnit->setEditText(QStringLiteral("ALL"));
        else
            cbxUnit->setCurrentIndex(UnitOTDR->CurLaser < UnitOTDR->TL ? UnitOTDR->CurLaser : -1);
        // With a single laser there is nothing to choose.
        if (UnitOTDR->TL == 1) cbxUnit->setEnabled(false);
    }
    ShowValue(EditGI, Parameters->GetGI());
    ShowList(cbxLmax, RangeList(*Parameters, *lenUnit));
    ShowValue(EditBC, Parameters->GetBC());
    // The averaging rules follow IniFlag, which the radio group shows.
    if (kind == skFull) {
        const QSignalBlocker block(rgAverGroup);
        (Parameters->IniFlag ? rgAverItem1 : rgAverItem0)->setChecked(true);
    }
    FillSection(0);
    FillResolution();
    FillPulse();
    FillRefresh();
    ReadModeFlags();
}

void TMeasSetupForm::FillSection(int which) {
    // The :: prefix reaches the core function rather than this member of the same name; the same
    // holds for the other fills below.
    const TSectionFill fill = ::FillSection(*Parameters, *lenUnit, which);
    auto show = [](QComboBox* box, bool rebuilt, const std::vector<std::string>& items,
                   const std::optional<std::string>& text) {
        const QSignalBlocker block(box);
        // Only the lists the core rebuilt are replaced. After an L1 edit the L1 list keeps its
        // items, and the typed box shows the text the core settled on.
        if (rebuilt) {
            box->clear();
            for (const std::string& item : items) box->addItem(Text(item));
        }
        if (text) box->setEditText(Text(*text));
    };
    show(cbxL1, fill.L1Rebuilt, fill.L1Items, fill.L1Text);
    show(cbxL2, fill.L2Rebuilt, fill.L2Items, fill.L2Text);
}

void TMeasSetupForm::FillResolution() {
    const TResolutionFill fill = ::FillResolution(*Parameters, *lenUnit);
    // Kept so that cbxLresChange can map a later item back to its cycle entry.
    LresIndex = fill.TableIndex;
    TSetupList list{fill.Items, fill.Index};
    ShowList(cbxLres, list);
    // Writes the selected item's cycle into IniCM, which may have been unoffered and fallen back
    // to item 0, and refreshes the averaging.
    cbxLresChange();
}

void TMeasSetupForm::FillPulse() { ShowList(cbxPulse, ::FillPulse(*Parameters, *UnitOTDR)); }

void TMeasSetupForm::UpdateAveraging() {
    // The core forces count mode for the reduced dialog; the radio button is kept in step without
    // emitting a signal.
    if (kind == skReduced) {
        const QSignalBlocker block(rgAverGroup);
        rgAverItem0->setChecked(true);
    }
    // The braces build TAveragingRules with Reduced set for the reduced dialog. An empty service
    // makes the core estimate without the library.
    const TAveragingFill fill = ::UpdateAveraging(*Parameters, *UnitOTDR, {kind == skReduced}, service);
    if (fill.NumRebuilt) ShowList(cbxNum, fill.Num);
    if (fill.TimeRebuilt) ShowList(cbxTime, fill.Time);
    // Selects item 0 and rewrites its text in place, for example the estimated mm:ss in count
    // mode; the other items stay.
    auto item0 = [](QComboBox* box, const std::optional<std::string>& text) {
        if (!text) return;
        const QSignalBlocker block(box);
        box->setCurrentIndex(0);
        if (box->count() > 0) box->setItemText(0, Text(*text));
    };
    item0(cbxTime, fill.TimeItem0);
    item0(cbxNum, fill.NumItem0);
    cbxNum->setEnabled(fill.NumEnabled);
    // The time list is never enabled in the reduced dialog.
    cbxTime->setEnabled(kind == skFull && fill.TimeEnabled);
}

void TMeasSetupForm::FillRefresh() { ShowList(cbxRefreshTime, ::FillRefresh(*Parameters)); }

void TMeasSetupForm::ReadModeFlags() {
    const TModeFlags flags = ::ReadModeFlags(*Parameters);
    cbxHiRes->setChecked(flags.HiRes);
    cbxLoPow->setChecked(flags.LoPow);
}

void TMeasSetupForm::ReadThresholds() {
    // Without a threshold object the edits keep whatever they show.
    if (!thresholds) return;
    // "r" reads the current laser's thresholds into the shared object; the edits then show them
    // without signals.
    thresholds->ReadWrite(CurrentLaserName().c_str(), "r");
    ShowValue(EditLT, thresholds->THLoss);
    ShowValue(EditRT, thresholds->THRef);
    ShowValue(EditET, thresholds->THEnd);
    ShowValue(EditCT, thresholds->dBkm);
}

// The IniFlag value for the checked button.
int TMeasSetupForm::AverIndex() const { return rgAverItem1->isChecked() ? 1 : 0; }

// ---- handlers -------------------------------------------------------------------------------------

void TMeasSetupForm::UnitChange() {
    // ChooseLaser refuses -1 and indexes beyond the lasers, and then nothing changes.
    if (!ChooseLaser(*UnitOTDR, cbxUnit->currentIndex())) return;
    // Replaces the choices with the new laser's entry in the laser-settings file. Anything edited
    // for the previous laser is dropped, since nothing is written before OK.
    Parameters->ReadLaser(InitialFile.c_str(), CurrentLaserName().c_str());
    FillControls();
    ReadThresholds();
}

void TMeasSetupForm::cbxSelectAllClick() {
    // Blocked so that changing the list's edit text and index does not reach UnitChange.
    const QSignalBlocker block(cbxUnit);
    // ALL needs an editable box to show as text, and the box is disabled so no single laser can be
    // picked while Select All holds.
    if (cbxSelectAll->isChecked()) {
        cbxUnit->setEditable(true);
        cbxUnit->setEditText(QStringLiteral("ALL"));
        cbxUnit->setEnabled(false);
    } else {
        cbxUnit->setEditable(false);
        cbxUnit->setCurrentIndex(UnitOTDR->CurLaser < UnitOTDR->TL ? UnitOTDR->CurLaser : -1);
        cbxUnit->setEnabled(true);
    }
}

void TMeasSetupForm::checkBoxManage(QCheckBox* box) {
    if (!box || !box->isEnabled()) return;
    // click() toggles the box and emits clicked, so its handler runs as for a direct click. A
    // disabled box ignores clicks on its label.
    box->click();
}

void TMeasSetupForm::BCChange() { Parameters->SetBC(EditBC->value()); }

// The group index sets the metres per sampling point, so the resolution list is rebuilt from it.
void TMeasSetupForm::GIChange() {
    Parameters->SetGI(EditGI->value());
    FillResolution();
}

void TMeasSetupForm::LenChange(int tag) {
    if (tag == 0) {
        // A new range resets the section to the whole range, and every list is refilled.
        ChooseRange(*Parameters, cbxLmax->currentIndex());
        FillControls();
        return;
    }
    QComboBox* box = tag == 1 ? cbxL1 : cbxL2;
    // The typed text is parsed in the current unit. The section lists are refilled, keeping the
    // edited one, and the resolution list is rebuilt because the offered cycles depend on the
    // section.
    TakeSectionText(*Parameters, *lenUnit, tag, UnicodeStringToTString(box->currentText()).c_str());
    FillSection(tag);
    FillResolution();
}

void TMeasSetupForm::cbxLresChange() {
    // ChooseResolution needs only the item-to-entry map; an index of -1 changes nothing.
    TResolutionFill list;
    list.TableIndex = LresIndex;
    ChooseResolution(*Parameters, list, cbxLres->currentIndex());
    UpdateAveraging();
}

void TMeasSetupForm::cbxPulseChange() {
    // The pulse list holds the leading pulse entries, so item i is entry i.
    if (cbxPulse->currentIndex() >= 0) Parameters->IniTP = int16_t(cbxPulse->currentIndex());
}

void TMeasSetupForm::AverChange(int tag) {
    // Tag 0 takes the mode from the radio group; tags 1 and 2 store the selected item's index as
    // IniAVR or IniTime. Every tag then recomputes the averaging.
    switch (tag) {
    case 0: Parameters->IniFlag = int16_t(AverIndex()); break;
    case 1:
        if (cbxNum->currentIndex() >= 0) Parameters->IniAVR = uint16_t(cbxNum->currentIndex());
        break;
    case 2:
        if (cbxTime->currentIndex() >= 0) Parameters->IniTime = uint16_t(cbxTime->currentIndex());
        break;
    default: return;
    }
    UpdateAveraging();
}

void TMeasSetupForm::pnlN4096Click() {
    // setChecked emits no idClicked, so the mode is applied by the call that follows.
    rgAverItem0->setChecked(true);
    AverChange(0);
}

void TMeasSetupForm::pnlTimeClick() {
    rgAverItem1->setChecked(true);
    AverChange(0);
}

void TMeasSetupForm::RefreshTimeChange() {
    if (cbxRefreshTime->currentIndex() >= 0) Parameters->FTime = uint16_t(cbxRefreshTime->currentIndex());
}

void TMeasSetupForm::THValueChange(int tag) {
    // Edits go straight into the device's threshold object, and reach the file only through
    // WriteThresholds at OK.
    if (!thresholds) return;
    switch (tag) {
    case 1: thresholds->THLoss = EditLT->value(); break;
    case 2: thresholds->THRef = EditRT->value(); break;
    case 3: thresholds->THEnd = EditET->value(); break;
    case 4: thresholds->dBkm = EditCT->value(); break;
    default: break;
    }
}

// The check boxes pass straight to the core, which changes only the switches the model's [Flags]
// holds.
void TMeasSetupForm::MModeChanged() { ::MModeChanged(*Parameters, {cbxHiRes->isChecked(), cbxLoPow->isChecked()}); }

void TMeasSetupForm::Ok() {
    // A section box being edited takes its text first, as leaving it would.
    if (cbxL1->hasFocus()) LenChange(1);
    if (cbxL2->hasFocus()) LenChange(2);
    // The section box loses focus here, before the writes, not when the dialog closes.
    btnOk->setFocus();

    TSetupOkWrites writes;
    // The file whose write failed, named in the report.
    std::string failed;
    // failed is captured by reference; it lives on because SetupOk makes every call before Ok
    // returns. A missing DevInfo gives an empty file name.
    writes.SaveMeasFile = [this, &failed] {
        const char* file = device->DevInfo ? device->DevInfo->MeasFile : "";
        const int result = SaveMeasurementFile(*Parameters, *UnitOTDR, file);
        if (result != iniSaveOk) failed = file;
        return result;
    };
    const TString id = UnitOTDR->ID;
    // number above 0 is a numbered write for a laser of the series; 0 is the reduced dialog's
    // single, unnumbered laser.
    writes.WriteLaser = [this, id, &failed](const TString& laser, int number) {
        const int result = number > 0 ? Parameters->WriteInitialSettings(InitialFile.c_str(), id.c_str(), laser.c_str(),
                                                                         number)
                                      : Parameters->WriteSettings(InitialFile.c_str(), id.c_str(), laser.c_str());
        if (result != iniSaveOk) failed = InitialFile.c_str();
        return result;
    };
    // Reports the file the failing write just recorded. SetupOk makes no further write after the
    // first failure, so failed still names it.
    writes.ReportFailure = [&failed](int result) { ReportSettingsSave(result, failed); };
    writes.WriteThresholds = [this](const TString& laser) {
        if (thresholds) thresholds->ReadWrite(laser.c_str(), "w");
    };
    // The reduced dialog writes its single laser; the full one writes every laser with Select All
    // checked, otherwise only the current one.
    const TSetupOkMode mode = kind == skReduced                           ? okSingle
                              : cbxSelectAll && cbxSelectAll->isChecked() ? okAllLasers
                                                                          : okLaser;
    // The dialog closes with mrOk whatever SetupOk returns; a failed write has already been
    // reported to the user.
    SetupOk(*UnitOTDR, mode, writes);
    done(mrOk);
}
