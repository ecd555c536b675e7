// The event table window: a small stay-on-top window listing the events of the trace shown in
// the active trace window, on three pages (key events, the maker's loss sections, the older
// instrument family's events), with the comment edit, delete, markers and move commands, the
// end-to-end loss and ORL read-outs and the copy of a page to the clipboard. The rules live in
// TEventTableCore; this form shows its state and passes the user's actions in.
//
// The main window makes one table with itself as owner; the table is a window of its own (not
// a child widget of the main window) so that the main window can be disabled while a comment is
// edited without disabling the table. It goes away with its owner.
#pragma once

#include <QPointer>
#include <QWidget>

#include "analysis/events/EvTblCore.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TGridHeader;

class TfrmEventsTable : public QWidget {
public:
    // owner: the main window, disabled for input while a comment is edited; unit: the distance
    // unit in force (not owned). Unbound and hidden.
    TfrmEventsTable(QWidget* owner, TLenUnit* unit);
    ~TfrmEventsTable() override;

    // Binds the table to a trace and the trace window that shows it, whose link gives the calls
    // back into the window; a null ref unbinds it. The table unbinds itself when the window is
    // destroyed.
    void SetRef(TRef* ref, QWidget* window, const TTraceWindowLink& link = TTraceWindowLink());
    void FillKeyEvents();
    void FillSections();
    void FillEventsQX();
    void NotifyChild();
    void Localize();
    // The caption again from the bound trace's file name (after the trace was saved as another
    // file).
    void UpdateCaption();
    // After a change of the distance unit: the two event pages and the unit labels.
    void UpdateUnitLabels();
    // A click on an event mark in the trace view: the page of its kind (key event or section)
    // and the row of that event.
    void SelectEventRow(bool keyEvent, int row);

    // Handlers (the window events and controls call them; tests may too).
    void FormActivate();
    void FormShow();
    void FormHide();
    void pgcEventsChange();
    void SelectCell(int row);
    void EditCommentEnter();
    void EditCommentExit();
    void EditCommentKeyDown(int key);
    void EditCommentChange();
    void EventDel();
    void EventMarkers();
    void EventMove();
    void gridDblClick() {}
    void CopyTable();

    // Each column of the three event pages as wide as its form width or its title's widest
    // word; the titles stand over their columns.
    void FitColumns();
    // Where the title of a column of a page (0 key events, 1 sections, 2 older events) starts,
    // in the coordinates of its header; -1 for no such page.
    int HeaderColumnX(int page, int column) const;

    // A placement was given (the stored one of the preferences): the first showing keeps it.
    // Without one the table first shows beside its owner's right edge, or at the owner's top
    // right inside it when the screen has no room there.
    bool PlacementGiven = false;
    // The width that shows every column of the key events page whole.
    int ContentWidth() const;

    TEventTableCore& Core() { return core; }
    QWidget* Owner() const { return owner; }
    TRef* GetRef() const { return core.Ref; }
    QWidget* GetWindow() const { return window; }

    // The form's controls.
    QTabWidget* pgcEvents = nullptr;
    QWidget* tbsEventsSOR = nullptr;
    QWidget* tbsEventsQZV = nullptr;
    QWidget* tbsEventsQX = nullptr;
    QWidget* tbsRFTSEvents = nullptr;
    QTableWidget* grdEventsSOR = nullptr;
    QTableWidget* grdEventsQZV = nullptr;
    QTableWidget* grdEventsQX = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* mnCopyTable = nullptr;
    QLabel *lblNo = nullptr, *lblType = nullptr, *lblLocation = nullptr, *lblReflectance = nullptr, *lblLoss = nullptr;
    QLabel* lblCode = nullptr;
    QLabel *lblAttenuation = nullptr, *lblCumulativeLoss = nullptr;
    QLabel *lblLocationUnit = nullptr, *lblReflectanceUnit = nullptr, *lblLossUnit = nullptr;
    QLabel *lblAttenuationUnit = nullptr, *lblCumulativeLossUnit = nullptr;
    QLabel *lblNo1 = nullptr, *lblLocBeg = nullptr, *lblLocEnd = nullptr, *lblLoss2 = nullptr, *lblLoss3 = nullptr;
    QLabel *lblLocBegUnit = nullptr, *lblLocEndUnit = nullptr, *lblLoss2Unit = nullptr, *lblLoss3Unit = nullptr;
    QLabel *lblLength = nullptr, *lblTypeEventE = nullptr, *lblLengthE = nullptr;
    QFrame* panEventsTop = nullptr;
    QLabel* lblComment = nullptr;
    QLineEdit* EditComment = nullptr;
    QLabel *lblEEL = nullptr, *lblEELvalue = nullptr, *lblEELUnit = nullptr;
    QLabel *lblORL = nullptr, *lblORLvalue = nullptr, *lblORLUnit = nullptr;
    QPushButton *btnEventDel = nullptr, *btnEventMarkers = nullptr, *btnEventMove = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    // Shows the core's state in the controls.
    void Sync();
    void SyncGrid(QTableWidget* widget, const TEventGrid& grid, int& shownGeneration, int row);
    void SetCaption();
    void PlaceBesideOwner();

    TEventTableCore core;
    TGridHeader* headers[3] = {nullptr, nullptr, nullptr};
    QPointer<QWidget> owner;
    QPointer<QWidget> window;
    QMetaObject::Connection windowGone;
    int shownGenerations[3] = {-1, -1, -1};
    int shownCommentGeneration = -1;
    bool syncing = false;
    bool syncAgain = false;
};
