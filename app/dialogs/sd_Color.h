// The colours dialog: the eleven colours of the trace view elements, each list item drawn with
// a swatch of its colour. Change (the button, a double click or the space key in the list)
// asks for a new colour of the selected element; OK writes section colors of "ref_user.ini";
// the owner then takes the colours over.
#pragma once

#include <QDialog>
#include <QStyledItemDelegate>
#include <string>

#include "app/base/RefPreferences.h"

class QLabel;
class QListWidget;
class QPushButton;

// Draws a colour list item: the item's background, a swatch of its colour (item data
// Qt::UserRole, 0x00BBGGRR) from left + 2 to left + 14 and from top + 1 to bottom - 1, and the
// text at left + 16.
class TColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TfrmSetupColors : public QDialog {
public:
    // The defaults, then the colours of section colors of iniPath (the file OK writes).
    TfrmSetupColors(QWidget* owner, const std::string& iniPath);

    // The dialog's colours: the owner overwrites them with the program's before showing the
    // dialog and takes them back after OK.
    TRefColors Colors;
    bool Modified = false;

    // Every item takes the colour of its index; the list is repainted.
    void FormShow();
    // Asks for a new colour of the selected element (through the prompter's colour dialog).
    void Change();
    // The default colours, shown; nothing written.
    void Reset();
    // Writes the colours (a failed write is reported).
    void Ok();

    QLabel* lblElements = nullptr;
    QListWidget* lbxColors = nullptr;
    QPushButton* btnChange = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnReset = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string iniPath;
};
