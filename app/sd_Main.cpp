#include "app/sd_Main.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/Refbatch.h"
#include "app/MarkerReadout.h"
#include "app/Ref.h"
#include "app/StringResource.h"
#include "app/Vcl_util.h"
#include "app/sd_Child.h"
#include "host/Modules.h"
#include "model/LenUnit.h"
#include "platform/ExeDir.h"
#include "view/ImageCanvas.h"
#include "view/PaintBoxWidget.h"
#include "view/Refoview.h"

namespace {

TfrmMain* g_mainForm = nullptr;

constexpr int kItemHeight = 16;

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
        p->drawText(QRect(r.left() + 16, r.top(), r.width() - 16, r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, box->LineText(index.row()));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width() + 16, kItemHeight);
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

TfrmMain* MainForm() {
    return g_mainForm;
}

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

// ---- the window ----------------------------------------------------------------------------------

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    g_mainForm = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Qirel"));
    resize(855, 690);

    Strings = std::make_unique<TStringResource>();
    LoadLanguage(*Strings, "", ExecutableDir(), nullptr); // the built-in English texts
    SetStringTable(Strings.get());

    Overview = std::make_unique<TRefOverview>();
    BufferRef = std::make_unique<TRef>();
    BufferRef->Empty = 1;
    TemplateRef = std::make_unique<TRef>();
    TemplateRef->Empty = 1;
    LenUnit = std::make_unique<TLenUnit>();
    LenUnit->LoadNames(Strings.get());
    Modules = std::make_unique<TModules>();
    BatchList = std::make_unique<TBatchDataList>(Modules.get());

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    // A closed window hands over to the one active before it, as in z-order.
    MdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    layout->addWidget(MdiArea, 1);
    BuildBottomPanel();
    layout->addWidget(panLeft);
    setCentralWidget(central);
    panLeft->hide();
    connect(MdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* w) { SubWindowActivated(w); });
}

TfrmMain::~TfrmMain() {
    // The trace windows go first: they reach into the objects below while they are deleted.
    const std::vector<TfrmChild*> windows = children;
    for (TfrmChild* child : windows)
        delete child;
    children.clear();
    if (StringTable() == Strings.get()) SetStringTable(nullptr);
    if (g_mainForm == this) g_mainForm = nullptr;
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
    LocalizeComponent(lblRefListCaption, Strings.get(), 2510); // "Traces"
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
    control->OnMouseUp = [this](TPaintControl*, TMouseButton, TShiftState, int, int) {
        OverviewDragging = 0;
    };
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
    auto* slotNames = new QHBoxLayout;
    slotNames->addWidget(lblRefBufferName);
    slotNames->addWidget(lblRefTemplateName);
    values->addLayout(slotNames, 3, 0, 1, 2);
    row->addLayout(values);
    UpdateUnitLabels(0);
}

// ---- trace windows -------------------------------------------------------------------------------

void TfrmMain::ChildCreated(TfrmChild* child) {
    if (child && std::find(children.begin(), children.end(), child) == children.end())
        children.push_back(child);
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
    for (const auto& [label, text] : fields)
        label->setText(QStringFromText(text->c_str()));
}

void TfrmMain::UpdateUnitLabels(int regime) {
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
        for (size_t i = 0; i < windows.size(); ++i)
            windows[i]->RefreshReadouts(i == 0);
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
    default:
        break;
    }
}

// ---- batch list ----------------------------------------------------------------------------------

void TfrmMain::AddToBatch(TRef* ref, const std::vector<TString>* texts) {
    if (!ref) return;
    auto entry = std::make_unique<TBatchData>(Modules.get());
    entry->SetRef(ref, 1);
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
    if (Overview->Canvas != control->Canvas || !(Overview->Rect == rect))
        Overview->SetCanvas(control->Canvas, rect);
    control->Canvas->Brush.Color = control->Color;
    control->Canvas->Brush.Style = bsSolid;
    return Overview.get();
}

void TfrmMain::OverviewBoxPaint(TPaintControl* sender) {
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
