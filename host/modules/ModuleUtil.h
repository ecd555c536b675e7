// Utility modules: libraries the user lists in Vantrel.ini, section util, each offered as an
// item of the main window's utilities menu. Choosing one loads it on first use and hands it the
// link, the device information record and the device object, so that the tool can talk to the
// connected instrument itself. The module host owns the list.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/abi/ModuleApi.h"
#include "model/SorString.h"
#include "platform/DynamicLibrary.h"

class TModules;

// The utilities menu as the list fills it; the program's menu implements it. Items are known by
// their tag, the index of their entry; a click on an item calls TModuleUtil::ItemClick(tag).
class TUtilMenu {
public:
    virtual ~TUtilMenu() = default;
    // Removes every item of the menu.
    virtual void Clear() = 0;
    // Appends an item with this tag.
    virtual void AddItem(int tag) = 0;
    // The item's caption and hint (code page 1251).
    virtual void SetItemText(int tag, const TString& caption, const TString& hint) = 0;
    virtual void SetItemEnabled(int tag, bool enabled) = 0;
    // The menu itself (its entry in the menu bar).
    virtual void SetMenuVisible(bool visible) = 0;
};

// One utility module.
struct TModuleUtilInfo {
    TString DllName; // the library's file name
    TString Caption; // the menu text of the settings
    // The entry has an item in the menu (its value held a '|'); otherwise it was created but
    // is not shown.
    bool MenuItem = false;
    bool Failed = false;    // the library could not be loaded or lacks _ServiceFunction
    int StringId = -1;      // language text id of the caption; -1 when the entry gives none
    TDynamicLibrary Module; // loaded on first use
};

// The language text id after the second '|' of an entry: a decimal number (strtol); -1 when it
// does not fit an int.
int ParseUtilStringId(const char* text);

class TModuleUtil {
public:
    // ExeDir := the executable's folder; no entries; Context null.
    explicit TModuleUtil(TModules* owner);
    // Frees every loaded utility library, then the entries.
    ~TModuleUtil();
    TModuleUtil(const TModuleUtil&) = delete;
    TModuleUtil& operator=(const TModuleUtil&) = delete;

    // Reads section util of ExeDir + "Vantrel.ini" and fills the menu with one item per valid
    // entry (tag: the entry's index); the menu is visible exactly when it holds an item. The
    // menu must outlive the list (or be handed again).
    void BuildMenu(TUtilMenu* menu);
    // The click of the item with this tag: loads the library on first use (with the program's
    // log) and calls its _ServiceFunction(1, &one, &Context), Context first taken from
    // ContextSource. Anything the library raises is caught and logged (source 'M'). A library
    // that cannot be loaded or lacks the entry point disables its item. Refused while Busy says
    // a measurement runs (the utility would talk on the link the measurement uses).
    void ItemClick(int tag);
    // Captions: the language text of StringId while a language file is in force (empty for an
    // entry without an id), else Caption; hint := caption.
    void ApplyLanguage();
    // Enables the items again or disables them by Busy (the loaded and failed states stay).
    void UpdateEnabled();
    void SetContext(TPort* link, TQZVDevInfo* devInfo, TOTDR* device);

    std::string ExeDir; // with its trailing '/'
    TModuleUtilContext Context;
    int Count = 0;
    std::unique_ptr<TModuleUtilInfo[]> Entries;
    // The context of the device object in use at the moment of a click (three nulls without
    // one); the module host points it at the context its device object keeps.
    std::function<TModuleUtilContext()> ContextSource;
    // Whether a measurement runs; the program points it at its measuring state.
    std::function<bool()> Busy;

private:
    bool IsBusy() const;
    TModules* modules;
    TUtilMenu* menu = nullptr;
};
