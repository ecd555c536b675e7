/*
 * Keeps one QAction per tag in a map of guarded pointers, so an action Qt has already destroyed
 * reads as null and every setter skips it.
 */
#include "host/modules/QtUtilMenu.h"

#include <QAction>
#include <QMenu>

#include "app/base/Vcl_util.h"

TQtUtilMenu::TQtUtilMenu(QMenu* m, std::function<void(int)> c) : menu(m), click(std::move(c)) {}

void TQtUtilMenu::Clear() {
    // Deleting a null guarded pointer does nothing, so actions already gone are skipped.
    for (auto& [tag, action] : items) delete action.data();
    items.clear();
}

void TQtUtilMenu::AddItem(int tag) {
    if (!menu) return;
    QAction* action = menu->addAction(QString());
    action->setData(tag);
    // The menu is the connection's context, so the connection ends when the menu is destroyed.
    QObject::connect(action, &QAction::triggered, menu, [this, tag] {
        if (click) click(tag);
    });
    items[tag] = action;
}

QAction* TQtUtilMenu::Item(int tag) const {
    auto it = items.find(tag);
    return it == items.end() ? nullptr : it->second.data();
}

void TQtUtilMenu::SetItemText(int tag, const TString& caption, const TString& hint) {
    if (QAction* a = Item(tag)) {
        a->setText(TStringToUnicodeString(caption));
        a->setToolTip(TStringToUnicodeString(hint));
        a->setStatusTip(TStringToUnicodeString(hint));
    }
}

void TQtUtilMenu::SetItemEnabled(int tag, bool enabled) {
    if (QAction* a = Item(tag)) a->setEnabled(enabled);
}

void TQtUtilMenu::SetMenuVisible(bool visible) {
    if (!menu) return;
    menu->menuAction()->setVisible(visible);
    menu->menuAction()->setEnabled(visible);
}
