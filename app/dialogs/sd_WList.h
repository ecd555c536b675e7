// The window list: one line per trace window (the file name of its first trace), sorted; the
// user picks one with a double click or Enter and the main window brings it to the front.
#pragma once

#include <QDialog>
#include <QStyledItemDelegate>
#include <vector>

#include "app/dialogs/sd_WListCore.h"

class QFrame;
class QListWidget;

// Draws a line of the window lists with its path shortened to the line's width.
class TWindowLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The frame both window lists share: a raised panel around the list box, the caption by text
// id; Enter ends with mrOk when a line is selected (else mrCancel), Escape with mrCancel.
class TWindowListDialog : public QDialog {
public:
    TWindowListDialog(QWidget* owner, int captionId, const std::vector<TWindowLine>& lines, bool checkable);

    // The selected line; -1 when none is.
    int SelectedLine() const;
    // Enter or a double click: mrOk with a selected line, else mrCancel.
    void Confirm();
    void reject() override;

    QFrame* Panel1 = nullptr;
    QListWidget* lbxWindows = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool checkable;
};

class TfrmWndList : public TWindowListDialog {
public:
    // windows: one line per trace window of the main window, in the frame's order.
    TfrmWndList(QWidget* owner, std::vector<TWindowLine> windows);

    // After exec() gave mrOk: the window of the chosen line (TWindowLine::Window; -1 for none).
    int SelectedWindow() const;

    TWndListCore Core;
};
