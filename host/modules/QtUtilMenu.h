// The utilities menu of the main window as the utility list fills it: one action per item,
// carrying the item's tag; a triggered action calls back with that tag.
#pragma once

#include <QPointer>
#include <functional>
#include <map>

#include "host/modules/ModuleUtil.h"

class QAction;
class QMenu;

class TQtUtilMenu : public TUtilMenu {
public:
    // menu: the utilities menu (not owned); click: what a chosen item does with its tag.
    TQtUtilMenu(QMenu* menu, std::function<void(int tag)> click);

    void Clear() override;
    void AddItem(int tag) override;
    void SetItemText(int tag, const TString& caption, const TString& hint) override;
    void SetItemEnabled(int tag, bool enabled) override;
    void SetMenuVisible(bool visible) override;

    // The item's action; null when the tag has none.
    QAction* Item(int tag) const;

private:
    QPointer<QMenu> menu;
    std::function<void(int)> click;
    std::map<int, QPointer<QAction>> items;
};
