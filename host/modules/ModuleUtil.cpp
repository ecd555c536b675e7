/*
 * Parses the numbered keys of section util of Vantrel.ini into an array of entries, and each entry
 * holding a '|' becomes a menu item tagged by its index. The other methods walk that array up to
 * Count and touch the menu only after BuildMenu has handed them one. A click loads the entry's
 * library through the host's loader on first use and calls its service entry point with the
 * current context.
 */
#include "host/modules/ModuleUtil.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/base/StringResource.h"
#include "host/modules/ModuleDll.h"
#include "host/modules/Modules.h"
#include "model/Ini.h"
#include "model/LogFile.h"
#include "platform/ExeDir.h"

int ParseUtilStringId(const char* text) {
    // strtol sets errno only on overflow, so a stale ERANGE left by earlier code would reject a
    // valid id.
    errno = 0;
    char* end = nullptr;
    const long id = std::strtol(text, &end, 10);
    // Parsing stops at the first non-digit, so "42 x" gives 42; the int test catches values that
    // fit a 64-bit long but not an int.
    if (errno == ERANGE || id < INT_MIN || id > INT_MAX) return -1;
    return int(id);
}

TModuleUtil::TModuleUtil(TModules* owner) : ExeDir(ExecutableDir()), modules(owner) {}

TModuleUtil::~TModuleUtil() {
    // Each entry's library is freed with it.
    Entries.reset();
}

bool TModuleUtil::IsBusy() const { return Busy && Busy(); }

void TModuleUtil::BuildMenu(TUtilMenu* target) {
    menu = target;
    if (menu) menu->Clear();
    TIni ini((ExeDir + "Vantrel.ini").c_str());
    TIniSection* section = ini.Load() == 0 ? ini.FindSection("util") : nullptr;
    if (section) {
        Count = ClampListedModuleCount(section->ReadInteger("count", 0, 0));
        // A fresh array replaces the old one, and the old one's loaded libraries go with it.
        Entries = std::make_unique<TModuleUtilInfo[]>(size_t(Count));
        for (int i = 0; i < Count; ++i) {
            TModuleUtilInfo& e = Entries[size_t(i)];
            std::string value = section->ReadString(ListedModuleKey("util_", i + 1).c_str(), "");
            if (value.empty()) continue;
            e.StringId = -1;
            const size_t first = value.find('|');
            if (first == std::string::npos) continue;
            const size_t second = value.find('|', first + 1);
            // For "tool.so|Tool|105": first is 7 and second is 12, so StringId is 105 and value is
            // cut to "tool.so|Tool". That leaves DllName "tool.so" and Caption "Tool".
            if (second != std::string::npos) {
                e.StringId = ParseUtilStringId(value.c_str() + second + 1);
                value.resize(second);
            }
            e.DllName = value.substr(0, first).c_str();
            e.Caption = value.substr(first + 1).c_str();
            e.MenuItem = true;
            // Keys skipped above leave gaps, so tags need not be consecutive.
            if (menu) menu->AddItem(i);
        }
    }
    // Captions and enabled states are applied only after every item exists.
    ApplyLanguage();
    UpdateEnabled();
    if (!menu) return;
    bool any = false;
    for (int i = 0; i < Count && !any; ++i) any = Entries[size_t(i)].MenuItem;
    menu->SetMenuVisible(any);
}

void TModuleUtil::ApplyLanguage() {
    if (!menu) return;
    TStringResource* table = StringTable();
    // Without a language file, the caption from the ini is shown as written.
    const bool languageFile = table && table->FileName.Length() != 0;
    for (int i = 0; i < Count; ++i) {
        const TModuleUtilInfo& e = Entries[size_t(i)];
        if (!e.MenuItem) continue;
        // An id the table lacks (an entry without one asks for -1) gives an empty caption.
        TString caption = e.Caption;
        if (languageFile) caption = table->Has(e.StringId) ? table->Get(e.StringId) : TString();
        menu->SetItemText(i, caption, caption);
    }
}

void TModuleUtil::UpdateEnabled() {
    if (!menu) return;
    const bool busy = IsBusy();
    for (int i = 0; i < Count; ++i) {
        const TModuleUtilInfo& e = Entries[size_t(i)];
        // Failed entries stay disabled whatever Busy says.
        if (e.MenuItem) menu->SetItemEnabled(i, !busy && !e.Failed);
    }
}

void TModuleUtil::SetContext(TPort* link, TQZVDevInfo* devInfo, TOTDR* device) {
    Context = TModuleUtilContext{link, devInfo, device};
}

void TModuleUtil::ItemClick(int tag) {
    if (tag < 0 || tag >= Count || !Entries[size_t(tag)].MenuItem) return;
    // Refreshing the states shows the item as disabled while the measurement runs.
    if (IsBusy()) {
        UpdateEnabled();
        return;
    }
    TModuleUtilInfo& e = Entries[size_t(tag)];
    // Loading happens only while the entry holds no loaded library, so later clicks reuse it.
    if (!e.Module.IsLoaded() && modules && modules->Dll) modules->Dll->LoadModule(e.Module, e.DllName.c_str(), true);
    const TUtilServiceProc service = BindExport<TUtilServiceProc>(e.Module, kExportServiceFunction);
    if (!service) {
        if (e.Module.IsLoaded()) LogError('M', "utility module lacks _ServiceFunction:", e.DllName.c_str());
        e.Failed = true;
        if (menu) menu->SetItemEnabled(tag, false);
        return;
    }
    // With a source set, the context it gives overrides whatever SetContext stored.
    if (ContextSource) Context = ContextSource();
    int one = 1;
    try {
        service(1, &one, &Context);
    } catch (...) {
        LogError('M', "error running utility module:", e.DllName.c_str());
    }
}
