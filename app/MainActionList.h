// The main window's action list as Qt actions, menus and tool bars, built from the action table
// (MainActions). Every action carries its numeric tag; the trace windows choose a command by the
// tag alone, so every copy of a command (menu, tool bar, touch panel) does the same.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <map>
#include <string>
#include <vector>

#include "app/MainActions.h"

class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;
class TStringResource;

// An action of the main window with its tag.
class TAction : public QAction {
public:
    // From a row of the action table: name, tag, caption, shortcut, picture, checkability.
    TAction(const TMainActionDef* def, QObject* parent);
    // A temporary action that only carries a tag (the window paste dialog forwards commands
    // with one).
    TAction(int tag, QObject* parent = nullptr);

    int Tag = 0;
    const TMainActionDef* Def = nullptr; // null for a temporary action
    TMainImage Image = imNone;           // the picture shown now

    // Shows a picture of the image list.
    void SetImage(TMainImage image);
};

// The caption with its mnemonic on a letter whose Alt key is not in taken: the letter marked with
// '&' when it is free, else the first free letter or digit of the caption, else none ("&&", a
// literal ampersand, stays). The key chosen is added to taken. A caption without a mnemonic
// stays as it is.
QString CaptionWithFreeMnemonic(const QString& caption, QList<QKeySequence>& taken);

class TMainActionList {
public:
    // Makes every action as a child of window, adds them all to it (so that every shortcut works
    // whether or not its menu is shown), and builds the menu bar, the submenus and popup menus,
    // and the tool bars ToolBarSmall and ToolBar (both at the top, one line). Items and buttons
    // of hidden commands are left out. Nothing is connected.
    explicit TMainActionList(QMainWindow* window);

    // The action of that name; null when there is none.
    TAction* Find(const std::string& name) const;

    // Captions and hints from the language table, in the table's font: every control of
    // kMainControlTexts (found among window's children by name), every action with a caption
    // text id, every action with a hint text id, and the fixed English hints.
    void Localize(TStringResource* table);

    // Every menu of the menu bar keeps a mnemonic (Alt + a letter of its title) that no action's
    // shortcut and no menu before it uses: a taken letter moves to the first free letter of the
    // title, or the title goes without one. Run after every change of the titles.
    void FreeMenuMnemonics();

    std::vector<TAction*> Actions;       // in the table's order
    std::map<std::string, QMenu*> Menus; // every menu of kMainMenus by name
    QMenuBar* MenuBar = nullptr;
    QToolBar* ToolBarSmall = nullptr;
    QToolBar* ToolBar = nullptr;
    std::map<std::string, QToolButton*> ToolButtons; // by button name

private:
    QMainWindow* window;
    std::map<std::string, TAction*> byName;
};
