/*
 * Shows the other windows as lines with ticks and hands each tick change to Core, which copies and
 * pastes or deletes through the target. The ticks are then shown again from Core.Checked.
 */
#include "app/dialogs/sd_WPast.h"

#include <QListWidget>
#include <QSignalBlocker>

TfrmWndPast::TfrmWndPast(QWidget* owner, std::vector<TWindowLine> others,
                         const std::vector<std::string>& comparisonNames, TWndPastTarget* target)
    : TWindowListDialog(owner, 5509, SortedWindowLines(others), true),
      Core(std::move(others), comparisonNames, target) {
    setObjectName("frmWndPast");
    QPalette palette = lbxWindows->palette();
    // The list's background takes the colour of a button.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    lbxWindows->setPalette(palette);
    ShowTicks();
    connect(lbxWindows, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { lbxWindowsClickCheck(lbxWindows->row(item)); });
}

void TfrmWndPast::ShowTicks() {
    // The blocker keeps setCheckState from firing itemChanged, which would call back into
    // lbxWindowsClickCheck.
    const QSignalBlocker block(lbxWindows);
    for (int i = 0; i < lbxWindows->count() && size_t(i) < Core.Checked.size(); ++i)
        lbxWindows->item(i)->setCheckState(Core.Checked[size_t(i)] ? Qt::Checked : Qt::Unchecked);
}

void TfrmWndPast::lbxWindowsClickCheck(int line) {
    QListWidgetItem* item = lbxWindows->item(line);
    if (!item) return;
    Core.ClickCheck(line, item->checkState() == Qt::Checked);
    // Showing the ticks again from Core takes back a tick that could not be pasted.
    ShowTicks();
}
