/*
 * Builds the event table window and mirrors the state of its TEventTableCore into it: four tab
 * pages hold read-only grids, and the first three carry a TGridHeader whose labels act as column
 * titles. Most handlers pass the user's action to the core and then call Sync, which copies the
 * core's page, grids, selection, read-outs, button states and comment into the controls.
 * Generation counters let Sync skip grids and the comment text that have not changed. Reentrant
 * Sync calls are folded into a repeat of the running one. EventMove hides the table, runs
 * TfrmEventMove, and hands the ref box's marker positions back to the core.
 */
#include "analysis/events/sd_EvTbl.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "analysis/events/EvForms.h"
#include "analysis/events/sd_EvMov.h"
#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"
#include "app/base/Ref.h"
#include "app/base/Vcl_util.h"
#include "model/LenUnit.h"
#include "view/RefBoxCore.h"

namespace {

constexpr int kRowHeight = 16;

// Makes an empty grid with one column per width. Its built-in headers are hidden because a
// TGridHeader stands in for them, and rows are selected whole, one at a time, without editing. The
// menu is shared and not owned by the grid.
QTableWidget* MakeGrid(QWidget* parent, std::initializer_list<int> widths, QMenu* menu) {
    auto* grid = new QTableWidget(0, int(widths.size()), parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // The minimum is lowered before the default is set, so rows can be as low as kRowHeight.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request's position is in viewport coordinates, so it is mapped from the viewport, not
    // the grid, to place the menu under the cursor.
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid,
                     [grid, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
    int c = 0;
    for (int w : widths) grid->setColumnWidth(c++, w);
    return grid;
}

} // namespace

// The titles and unit labels over a grid's columns: each pair stands over its column, follows
// the column's width and the grid's horizontal scrolling, and wraps its title at blanks; a column
// is never narrower than the widest word of its title or its unit (FitColumns).
class TGridHeader : public QWidget {
public:
    // The label lists may be shorter than the width list and are padded with nulls. The key events
    // page passes 7 units for 8 columns, so its code column has no unit; the sections page passes
    // 5 titles for 6 columns, so its last column has none.
    TGridHeader(QWidget* parent, QTableWidget* grid, std::initializer_list<int> widths,
                std::initializer_list<QLabel*> titles, std::initializer_list<QLabel*> units)
        : QWidget(parent), grid(grid), widths(widths), titles(titles), units(units) {
        this->titles.resize(this->widths.size(), nullptr);
        this->units.resize(this->widths.size(), nullptr);
        for (QLabel* label : this->titles)
            if (label) {
                // The labels are moved from the form into the header, which has no layout and
                // places them itself in Place.
                label->setParent(this);
                label->setWordWrap(true);
                label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            }
        for (QLabel* label : this->units)
            if (label) label->setParent(this);
        // Both signals move the labels: resizing changes the column widths, and horizontal
        // scrolling shifts columnViewportPosition.
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { Place(); });
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Place(); });
    }

    // Every column as wide as the form gives it, or as its widest word needs.
    void FitColumns() {
        // Each pass starts again from the form width, not the current one, so repeated calls do
        // not widen columns and a column the user resized is set back. For example, a 15-pixel
        // column whose title word measures 28 pixels becomes 28 + 6 = 34 pixels wide.
        for (size_t c = 0; c < widths.size(); ++c) {
            int need = widths[c];
            for (QLabel* label : {titles[c], units[c]})
                if (label)
                    for (const QString& word : label->text().split(u' ', Qt::SkipEmptyParts))
                        need = std::max(need, label->fontMetrics().horizontalAdvance(word) + kPadding);
            grid->setColumnWidth(int(c), need);
        }
        Place();
    }

    // Where the column's left edge lies in the header (the header stands right over the grid).
    int ColumnX(int c) const { return grid->x() - x() + grid->frameWidth() + grid->columnViewportPosition(c); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Place();
    }

private:
    static constexpr int kPadding = 6;

    // Two passes are needed. The first finds the tallest wrapped title at its column's width and
    // the tallest unit, so all titles share one row with the units in a row beneath it; the second
    // sets each label's geometry.
    void Place() {
        int titleHeight = 0, unitHeight = 0;
        for (size_t c = 0; c < widths.size(); ++c) {
            const int w = grid->columnWidth(int(c));
            if (titles[c]) titleHeight = std::max(titleHeight, titles[c]->heightForWidth(w));
            if (units[c]) unitHeight = std::max(unitHeight, units[c]->sizeHint().height());
        }
        for (size_t c = 0; c < widths.size(); ++c) {
            const int x = ColumnX(int(c)), w = grid->columnWidth(int(c));
            if (titles[c]) titles[c]->setGeometry(x, 0, w, titleHeight);
            if (units[c]) units[c]->setGeometry(x, titleHeight, w, unitHeight);
        }
        // The height is fixed only when it changes. The new height brings a resizeEvent, which
        // calls Place again; that call finds the height equal and stops.
        if (height() != titleHeight + unitHeight) setFixedHeight(titleHeight + unitHeight);
    }

    QTableWidget* grid;
    std::vector<int> widths;
    std::vector<QLabel*> titles, units;
};

namespace {

// Each page is appended as a tab, so a page's tab index is the order of its MakePage call in
// BuildForm: 0 key events, 1 sections, 2 QX, 3 RFTS. This matches the indices of headers and
// core.Row.
QWidget* MakePage(QTabWidget* tabs, const char* name, QWidget* header, QTableWidget* grid, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    grid->setParent(page);
    if (header) {
        header->setParent(page);
        layout->addWidget(header);
    }
    layout->addWidget(grid, 1);
    tabs->addTab(page, caption);
    return page;
}

} // namespace

// The window has no parent: it is a tool window kept on top. Because of WA_QuitOnClose it does not
// count among the windows whose closing ends the application.
TfrmEventsTable::TfrmEventsTable(QWidget* ownerWidget, TLenUnit* unit)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), core(unit), owner(ownerWidget) {
    setAttribute(Qt::WA_QuitOnClose, false);
    // Typing a comment must not reach other windows: the main window takes no input meanwhile.
    core.EnableMainWindow = [this](bool enabled) {
        if (owner) owner->setEnabled(enabled);
    };
    // With no parent, the table deletes itself with its owner. owner is cleared first, so
    // EnableMainWindow, called from the destructor's EndCommentEditing, never reaches the dying
    // owner.
    if (ownerWidget)
        connect(ownerWidget, &QObject::destroyed, this, [this] {
            owner = nullptr;
            delete this;
        });
    // Localize fits the columns to the texts before ContentWidth measures them, and
    // UpdateUnitLabels needs the unit the core was given.
    BuildForm();
    Localize();
    UpdateUnitLabels();
    // The size of the preferences' default placement (460 x 250), wide enough for every column.
    resize(std::max(460, ContentWidth()), 250);
}

TfrmEventsTable::~TfrmEventsTable() {
    // This runs first, while EnableMainWindow can still reach the owner, so comment editing still
    // in progress ends before the controls go.
    core.EndCommentEditing();
    // The controls go after the core: none of their signals may reach it any more.
    EditComment->removeEventFilter(this);
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void TfrmEventsTable::BuildForm() {
    setObjectName(QStringLiteral("frmEventsTable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    PopupMenu = new QMenu(this);
    mnCopyTable = PopupMenu->addAction(QStringLiteral("Copy table to clipboard"));
    connect(mnCopyTable, &QAction::triggered, this, [this] { CopyTable(); });

    pgcEvents = new QTabWidget(this);
    pgcEvents->setObjectName(QStringLiteral("pgcEvents"));
    pgcEvents->setDocumentMode(true);
    // A click on a tab takes the focus, so that a comment being edited is stored first.
    pgcEvents->tabBar()->setFocusPolicy(Qt::StrongFocus);

    const char* const no = "\xE2\x84\x96";
    lblNo = MakeFormLabel(this, "lblNo", no);
    lblLocation = MakeFormLabel(this, "lblLocation");
    lblReflectance = MakeFormLabel(this, "lblReflectance");
    lblLoss = MakeFormLabel(this, "lblLoss");
    lblAttenuation = MakeFormLabel(this, "lblAttenuation");
    lblCumulativeLoss = MakeFormLabel(this, "lblCumulativeLoss");
    lblLocationUnit = MakeFormLabel(this, "lblLocationUnit");
    lblReflectanceUnit = MakeFormLabel(this, "lblReflectanceUnit");
    lblLossUnit = MakeFormLabel(this, "lblLossUnit");
    lblAttenuationUnit = MakeFormLabel(this, "lblAttenuationUnit");
    lblCumulativeLossUnit = MakeFormLabel(this, "lblCumulativeLossUnit");
    // The event's type (S, R) and the letter of its code that tells its kind (F, M, E ...).
    lblType = MakeFormLabel(this, "lblType", "Type");
    lblCode = MakeFormLabel(this, "lblCode", "Code");
    // These widths are repeated in the header's list just below; a change must be made in both.
    grdEventsSOR = MakeGrid(this, {24, 15, 70, 70, 70, 70, 70, 15}, PopupMenu);
    grdEventsSOR->setObjectName(QStringLiteral("grdEventsSOR"));
    headers[0] = new TGridHeader(
        this, grdEventsSOR, {24, 15, 70, 70, 70, 70, 70, 15},
        {lblNo, lblType, lblLocation, lblReflectance, lblLoss, lblAttenuation, lblCumulativeLoss, lblCode},
        {nullptr, nullptr, lblLocationUnit, lblReflectanceUnit, lblLossUnit, lblAttenuationUnit,
         lblCumulativeLossUnit});
    tbsEventsSOR = MakePage(pgcEvents, "tbsEventsSOR", headers[0], grdEventsSOR, QStringLiteral("Events"));

    lblNo1 = MakeFormLabel(this, "lblNo1", no);
    lblLocBeg = MakeFormLabel(this, "lblLocBeg");
    lblLocEnd = MakeFormLabel(this, "lblLocEnd");
    lblLoss2 = MakeFormLabel(this, "lblLoss2");
    lblLoss3 = MakeFormLabel(this, "lblLoss3");
    lblLocBegUnit = MakeFormLabel(this, "lblLocBegUnit");
    lblLocEndUnit = MakeFormLabel(this, "lblLocEndUnit");
    lblLoss2Unit = MakeFormLabel(this, "lblLoss2Unit");
    lblLoss3Unit = MakeFormLabel(this, "lblLoss3Unit");
    grdEventsQZV = MakeGrid(this, {24, 65, 65, 65, 65, 24}, PopupMenu);
    grdEventsQZV->setObjectName(QStringLiteral("grdEventsQZV"));
    headers[1] = new TGridHeader(this, grdEventsQZV, {24, 65, 65, 65, 65, 24},
                                 {lblNo1, lblLocBeg, lblLocEnd, lblLoss2, lblLoss3},
                                 {nullptr, lblLocBegUnit, lblLocEndUnit, lblLoss2Unit, lblLoss3Unit});
    tbsEventsQZV = MakePage(pgcEvents, "tbsEventsQZV", headers[1], grdEventsQZV, QStringLiteral("Sections"));

    lblLength = MakeFormLabel(this, "lblLength");
    lblTypeEventE = MakeFormLabel(this, "lblTypeEventE", "Type");
    lblLengthE = MakeFormLabel(this, "lblLengthE", "Distance");
    grdEventsQX = MakeGrid(this, {24, 15, 80}, PopupMenu);
    grdEventsQX->setObjectName(QStringLiteral("grdEventsQX"));
    headers[2] = new TGridHeader(this, grdEventsQX, {24, 15, 80}, {nullptr, lblTypeEventE, lblLengthE},
                                 {nullptr, nullptr, lblLength});
    tbsEventsQX = MakePage(pgcEvents, "tbsEventsQX", headers[2], grdEventsQX, QStringLiteral("QX-3 : events"));

    // The RFTS page has no header, so FitColumns and Localize leave its three 64-pixel columns
    // alone.
    StringGrid1 = MakeGrid(this, {64, 64, 64}, PopupMenu);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    tbsRFTSEvents = MakePage(pgcEvents, "tbsRFTSEvents", nullptr, StringGrid1, QStringLiteral("RFTS"));
    layout->addWidget(pgcEvents, 1);

    panEventsTop = new QFrame(this);
    panEventsTop->setObjectName(QStringLiteral("panEventsTop"));
    auto* bottom = new QGridLayout(panEventsTop);
    bottom->setContentsMargins(2, 2, 2, 2);
    lblComment = MakeFormLabel(panEventsTop, "lblComment");
    EditComment = new QLineEdit(panEventsTop);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    lblEEL = MakeFormLabel(panEventsTop, "lblEEL");
    lblEELvalue = MakeFormLabel(panEventsTop, "lblEELvalue");
    lblEELUnit = MakeFormLabel(panEventsTop, "lblEELUnit");
    lblORL = MakeFormLabel(panEventsTop, "lblORL");
    lblORLvalue = MakeFormLabel(panEventsTop, "lblORLvalue");
    lblORLUnit = MakeFormLabel(panEventsTop, "lblORLUnit");
    btnEventDel = new QPushButton(panEventsTop);
    btnEventDel->setObjectName(QStringLiteral("btnEventDel"));
    btnEventMarkers = new QPushButton(panEventsTop);
    btnEventMarkers->setObjectName(QStringLiteral("btnEventMarkers"));
    btnEventMove = new QPushButton(panEventsTop);
    btnEventMove->setObjectName(QStringLiteral("btnEventMove"));
    bottom->addWidget(lblComment, 0, 0);
    bottom->addWidget(EditComment, 0, 1, 1, 5);
    bottom->addWidget(lblEEL, 1, 0);
    bottom->addWidget(lblEELvalue, 1, 1);
    bottom->addWidget(lblEELUnit, 1, 2);
    bottom->addWidget(lblORL, 1, 3);
    bottom->addWidget(lblORLvalue, 1, 4);
    bottom->addWidget(lblORLUnit, 1, 5);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnEventDel);
    buttons->addWidget(btnEventMarkers);
    buttons->addWidget(btnEventMove);
    bottom->addLayout(buttons, 2, 0, 1, 6);
    layout->addWidget(panEventsTop);

    // Sync blocks this signal and sets syncing. A tab change made by Sync itself therefore does
    // not reach the core again; only the user's changes go through PageChanged.
    connect(pgcEvents, &QTabWidget::currentChanged, this, [this](int index) {
        if (syncing || index < 0) return;
        core.Page = index;
        pgcEventsChange();
    });
    // Only these two grids select through the core. The QX grid below only records its row in
    // core.Row[2].
    for (QTableWidget* grid : {grdEventsSOR, grdEventsQZV}) {
        connect(grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
            if (!syncing && row >= 0) SelectCell(row);
        });
    }
    for (QTableWidget* grid : {grdEventsSOR, grdEventsQZV, grdEventsQX})
        connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { gridDblClick(); });
    connect(grdEventsQX, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!syncing && row >= 0) core.Row[2] = row;
    });
    connect(EditComment, &QLineEdit::textEdited, this, [this] { EditCommentChange(); });
    // The filter turns focus in, focus out and Enter on the comment edit into the comment handlers
    // (see eventFilter).
    EditComment->installEventFilter(this);
    connect(btnEventDel, &QPushButton::clicked, this, [this] { EventDel(); });
    connect(btnEventMarkers, &QPushButton::clicked, this, [this] { EventMarkers(); });
    connect(btnEventMove, &QPushButton::clicked, this, [this] { EventMove(); });
}

// Before fitting, the key events columns sum to 24 + 15 + 5 × 70 + 15 = 404. With a 1-pixel frame
// and a 17-pixel scroll bar that gives 404 + 2 + 17 + 8 + 4 = 435, so the constructor's 460 wins.
int TfrmEventsTable::ContentWidth() const {
    int columns = 0;
    for (int c = 0; c < grdEventsSOR->columnCount(); ++c) columns += grdEventsSOR->columnWidth(c);
    // The grid's frame and vertical scroll bar, the page's and the window's margins, and the
    // page control's frame.
    return columns + 2 * grdEventsSOR->frameWidth() + grdEventsSOR->verticalScrollBar()->sizeHint().width() + 4 * 2 + 4;
}

// The table first goes right of the owner's outer frame, level with its client area top. If it
// would pass the screen's right edge, it moves inside the owner, 20 pixels from its right edge.
// The result is then clamped into the available area.
void TfrmEventsTable::PlaceBesideOwner() {
    if (!owner) return;
    const QWidget* frame = owner->window();
    const QScreen* screen = frame->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect outer = frame->frameGeometry();
    const QRect inner = frame->geometry();
    QPoint at(outer.right() + 1, inner.top());
    if (at.x() + frameGeometry().width() > area.right() + 1) at.setX(inner.right() - frameGeometry().width() - 20);
    // The max keeps the clamp's upper bound no lower than its lower bound when the table is wider
    // or taller than the screen, as std::clamp requires.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - frameGeometry().width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frameGeometry().height())));
    move(at);
}

// ---- binding and filling ---------------------------------------------------------------------

void TfrmEventsTable::SetRef(TRef* ref, QWidget* boundWindow, const TTraceWindowLink& link) {
    // The old window's destroyed connection is dropped first, so the end of a window bound earlier
    // cannot unbind a later binding.
    disconnect(windowGone);
    window = ref ? boundWindow : nullptr;
    if (window)
        windowGone = connect(window, &QObject::destroyed, this, [this] {
            window = nullptr;
            core.SetRef(nullptr, nullptr);
            Sync();
        });
    // The link goes to the core only when both a trace and a window are given.
    core.SetRef(ref, ref && boundWindow ? &link : nullptr);
    if (ref) {
        // This runs after core.SetRef, because the caption key depends on core.QXCaptionKPL as the
        // core holds it now.
        LocalizeById(tbsEventsQX, core.QXCaptionKPL ? 27021 : 27017);
        SetCaption();
    }
    Sync();
}

void TfrmEventsTable::FillKeyEvents() {
    core.FillKeyEvents();
    Sync();
}

void TfrmEventsTable::FillSections() {
    core.FillSections();
    Sync();
}

void TfrmEventsTable::FillEventsQX() {
    core.FillEventsQX();
    Sync();
}

void TfrmEventsTable::NotifyChild() { core.NotifyChild(); }

void TfrmEventsTable::SetCaption() { SetFormText(this, core.Caption); }

// Changing the page fires currentChanged, which updates core.Page through pgcEventsChange. Setting
// the cell fires currentCellChanged, which selects through SelectCell. A row out of range only
// switches the page.
void TfrmEventsTable::SelectEventRow(bool keyEvent, int row) {
    pgcEvents->setCurrentWidget(keyEvent ? tbsEventsSOR : tbsEventsQZV);
    QTableWidget* grid = keyEvent ? grdEventsSOR : grdEventsQZV;
    if (row >= 0 && row < grid->rowCount()) grid->setCurrentCell(row, 0);
}

// ---- the view of the core's state ------------------------------------------------------------

void TfrmEventsTable::SyncGrid(QTableWidget* widget, const TEventGrid& grid, int& shownGeneration, int row) {
    // Cells are rewritten only when the core's grid has a new Generation. Existing items are
    // reused, and setRowCount drops the rows past the new count.
    if (shownGeneration != grid.Generation) {
        shownGeneration = grid.Generation;
        widget->setRowCount(grid.RowCount());
        for (int r = 0; r < grid.RowCount(); ++r) {
            for (int c = 0; c < grid.ColCount(); ++c) {
                // The core's cells are addressed column first.
                const QString text = TStringToUnicodeString(grid.Cell(c, r).c_str());
                if (QTableWidgetItem* item = widget->item(r, c))
                    item->setText(text);
                else
                    widget->setItem(r, c, new QTableWidgetItem(text));
            }
        }
    }
    if (!grid.Listed) {
        // Only the blank row of an empty list: nothing to select.
        if (widget->currentRow() != -1) widget->setCurrentCell(-1, -1);
        widget->clearSelection();
        return;
    }
    // The current cell moves only when the row differs. The grids' signals are not blocked here,
    // but the handlers ignore them while syncing is set.
    if (row >= 0 && row < widget->rowCount() && widget->currentRow() != row) widget->setCurrentCell(row, 0);
}

void TfrmEventsTable::Sync() {
    // Disabling the focused comment edit ends the editing, which shows the state again.
    if (syncing) {
        // The inner call only marks a repeat. The outer loop then shows the state the inner change
        // left.
        syncAgain = true;
        return;
    }
    syncing = true;
    do {
        syncAgain = false;
        // The tab signals are blocked so that setTabVisible and setCurrentIndex do not call
        // pgcEventsChange. The visibility is set first because hiding a tab can move the current
        // index.
        const QSignalBlocker blockTabs(pgcEvents);
        pgcEvents->setTabVisible(etpQX, core.QXTabVisible);
        pgcEvents->setTabVisible(etpRFTS, core.RFTSTabVisible);
        if (pgcEvents->currentIndex() != core.Page) pgcEvents->setCurrentIndex(core.Page);
        SyncGrid(grdEventsSOR, core.KeyEventsGrid, shownGenerations[0], core.Row[0]);
        SyncGrid(grdEventsQZV, core.SectionsGrid, shownGenerations[1], core.Row[1]);
        SyncGrid(grdEventsQX, core.QXGrid, shownGenerations[2], core.Row[2]);
        lblEELvalue->setText(TStringToUnicodeString(core.EELText.c_str()));
        lblORLvalue->setText(TStringToUnicodeString(core.ORLText.c_str()));
        btnEventDel->setEnabled(core.DelEnabled);
        btnEventMarkers->setEnabled(core.MarkersEnabled);
        btnEventMove->setEnabled(core.MoveEnabled);
        // The text is written only when the core's comment generation changes, so what the user
        // types is not overwritten by each Sync.
        if (shownCommentGeneration != core.CommentGeneration) {
            shownCommentGeneration = core.CommentGeneration;
            EditComment->setText(TStringToUnicodeString(core.CommentText.c_str()));
        }
        EditComment->setEnabled(core.CommentEnabled);
    } while (syncAgain);
    syncing = false;
}

// ---- window events ---------------------------------------------------------------------------

void TfrmEventsTable::showEvent(QShowEvent* event) {
    // Only the first showing without a stored placement goes beside the owner; later showings keep
    // where the table was.
    if (!PlacementGiven) {
        PlacementGiven = true;
        PlaceBesideOwner();
    }
    QWidget::showEvent(event);
    // Kept above its owner like a window the main window owns.
    if (owner && windowHandle() && owner->window()->windowHandle())
        windowHandle()->setTransientParent(owner->window()->windowHandle());
    // FormShow runs after the base class, so the core's PageChanged sees the window shown.
    FormShow();
}

void TfrmEventsTable::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only hides made by the program end the table's visibility in the core. A spontaneous hide
    // from the window system, as on minimising, leaves core.Visible set.
    if (!event->spontaneous()) FormHide();
}

void TfrmEventsTable::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // On gaining activation, editing resumes if the comment edit still has focus; on losing it,
    // the comment is stored.
    if (event->type() != QEvent::ActivationChange) return;
    if (isActiveWindow())
        FormActivate();
    else
        EditCommentExit();
}

bool TfrmEventsTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditComment) {
        switch (event->type()) {
        case QEvent::FocusIn: EditCommentEnter(); break;
        case QEvent::FocusOut: EditCommentExit(); break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter and Return are consumed, so the line edit never sees them; 13 is the only key
            // EditCommentKeyDown acts on.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EditCommentKeyDown(13);
                return true;
            }
            break;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmEventsTable::FormActivate() {
    if (EditComment->hasFocus()) EditCommentEnter();
}

void TfrmEventsTable::FormShow() {
    core.Visible = true;
    pgcEventsChange();
}

void TfrmEventsTable::FormHide() {
    core.Visible = false;
    // Unbound, the table has no comment to store or window to clear, so it only ends the editing.
    if (!core.Ref) {
        core.EndCommentEditing();
        return;
    }
    EditCommentExit();
    // Selecting -1 tells the trace window to show no event selected once the table is hidden.
    if (core.HasWindow && core.Window.SelectEvent) core.Window.SelectEvent(-1, false, 0);
}

// ---- handlers --------------------------------------------------------------------------------

void TfrmEventsTable::pgcEventsChange() {
    core.PageChanged();
    Sync();
}

void TfrmEventsTable::SelectCell(int row) {
    core.SelectCell(row);
    Sync();
}

void TfrmEventsTable::EditCommentEnter() { core.CommentEnter(); }

void TfrmEventsTable::EditCommentChange() { core.CommentChanged(); }

void TfrmEventsTable::EditCommentExit() {
    core.CommentExit(UnicodeStringToTString(EditComment->text()).c_str());
    Sync();
}

void TfrmEventsTable::EditCommentKeyDown(int key) {
    if (key != 13) return;
    (core.Page == etpKeyEvents ? grdEventsSOR : grdEventsQZV)->setFocus(Qt::OtherFocusReason);
    // Without a window to move the focus in (the table not active), the editing ends here.
    if (EditComment->hasFocus() || !isActiveWindow()) EditCommentExit();
}

void TfrmEventsTable::EventDel() {
    core.EventDel();
    Sync();
}

void TfrmEventsTable::EventMarkers() { core.EventMarkers(); }

void TfrmEventsTable::EventMove() {
    // Without limits from the core there is no event to move, and nothing happens.
    TEventMoveLimits limits;
    if (!core.GetMoveLimits(&limits)) return;
    // The markers are placed on the trace before the dialog opens, so its edits start from them.
    EventMarkers();
    TfrmEventMove dialog(this);
    const QPoint at = pos();
    // The dialog takes the table's position while the table is hidden. showAgain shows the table
    // on every return, including a cancel or a ref box that has gone.
    hide();
    // The table comes back however the dialog ends.
    struct TShowAgain {
        TfrmEventsTable* table;
        ~TShowAgain() { table->show(); }
    } showAgain{this};
    dialog.RefBox = core.Window.RefBox;
    dialog.SetLenUnit(core.LenUnit);
    dialog.move(at);
    dialog.LeftLimit = limits.Left;
    dialog.RightLimit = limits.Right;
    dialog.IsEndEvent = limits.IsEndEvent;
    dialog.IsFirstEvent = limits.IsFirstEvent;
    if (dialog.exec() != mrOk || !core.Window.RefBox) return;
    int32_t positions[TEventMoveCore::kEdits];
    // The first kEdits markers of the ref box are read in index order and handed to the core as
    // the new positions.
    for (int i = 0; i < TEventMoveCore::kEdits; ++i) positions[i] = core.Window.RefBox->GetMarker(i)->GetPosition();
    core.ApplyMove(positions);
    Sync();
}

void TfrmEventsTable::CopyTable() {
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->setText(TStringToUnicodeString(core.CopyText().c_str()));
}

// ---- texts -----------------------------------------------------------------------------------

void TfrmEventsTable::Localize() {
    const std::pair<QObject*, int> texts[] = {{btnEventDel, 27011},
                                              {btnEventMarkers, 27014},
                                              {btnEventMove, 27015},
                                              {tbsEventsSOR, 27012},
                                              {tbsEventsQZV, 27013},
                                              {lblLocation, 27001},
                                              {lblLoss, 27002},
                                              {lblReflectance, 27003},
                                              {lblAttenuation, 27004},
                                              {lblLoss3, 27004},
                                              {lblCumulativeLoss, 27007},
                                              {lblLocBeg, 27008},
                                              {lblLocEnd, 27009},
                                              {lblLoss2, 27010},
                                              {lblComment, 2530},
                                              {lblEEL, 27005},
                                              {lblORL, 27006},
                                              {mnCopyTable, 27016},
                                              {lblLength, 27020},
                                              {tbsEventsQX, core.QXCaptionKPL ? 27021 : 27017}};
    LocalizeByIds(texts);
    // The new titles may hold wider words, so the columns are fitted again.
    FitColumns();
    UpdateCaption();
}

void TfrmEventsTable::UpdateCaption() {
    // Unbound, there is no file name, and the caption stays as it is.
    if (!core.Ref) return;
    core.Caption = EventTableCaption(core.Ref->FileName.c_str());
    SetCaption();
}

void TfrmEventsTable::UpdateUnitLabels() {
    // Without a trace the pages stay as they are; the labels follow the unit all the same.
    core.FillKeyEvents();
    core.FillSections();
    Sync();
    TLenUnit* unit = core.LenUnit;
    if (!unit) return;
    auto set = [](QLabel* label, const std::string& text) { SetFormText(label, text); };
    const std::string distance = unit->GetName();
    const std::string level = unit->GetLevelUnitName();
    // The per-length unit is the level unit's name, a slash, and the unit's name of index 0.
    const std::string perKm = level + "/" + unit->GetNameOf(0);
    set(lblLocationUnit, distance);
    set(lblLossUnit, level);
    for (QLabel* label : {lblReflectanceUnit, lblCumulativeLossUnit, lblLoss2Unit, lblEELUnit, lblORLUnit})
        set(label, level);
    set(lblAttenuationUnit, perKm);
    set(lblLocBegUnit, distance);
    set(lblLocEndUnit, distance);
    set(lblLoss3Unit, perKm);
    // The unit labels may have changed width, so the columns are fitted again.
    FitColumns();
}

void TfrmEventsTable::FitColumns() {
    for (TGridHeader* header : headers)
        if (header) header->FitColumns();
}

int TfrmEventsTable::HeaderColumnX(int page, int column) const {
    // Pages outside 0 to 2, or a page without a header, give -1.
    return page >= 0 && page < 3 && headers[page] ? headers[page]->ColumnX(column) : -1;
}
