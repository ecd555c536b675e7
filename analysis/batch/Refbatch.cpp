#include "analysis/batch/Refbatch.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/base/Ref.h"
#include "host/abi/AutoData.h"
#include "host/abi/ModuleApi.h"
#include "host/modules/Modules.h"
#include "model/Ini.h"
#include "model/LogFile.h"
#include "model/RegularFile.h"
#include "model/SorData.h"

namespace {

const TString& EmptyText() {
    static const TString empty;
    return empty;
}

const char kReport[] = "REPORT";
const char kTitle[] = "TITLE";
const char kMain[] = "MAIN";

// A decimal number without sign or leading zeros, as the list's numeric keys are written.
bool IsIndexName(const char* p, const char* end) {
    if (p == end || (*p == '0' && end - p > 1)) return false;
    return std::all_of(p, end, [](char c) { return c >= '0' && c <= '9'; });
}

// How many keys of a section are entry or title keys ("12") and how many field keys ("12_3").
struct TKeyCounts {
    int indexes = 0;
    int fields = 0;
};

TKeyCounts CountKeys(const TIniSection* s) {
    TKeyCounts n;
    if (!s) return n;
    for (int i = 0; i < s->Keys.GetCount(); ++i) {
        const char* name = s->Keys.GetItem(i)->Name;
        const char* end = name + std::strlen(name);
        const char* bar = std::strchr(name, '_');
        if (!bar)
            n.indexes += IsIndexName(name, end);
        else
            n.fields += IsIndexName(name, bar) && IsIndexName(bar + 1, end);
    }
    return n;
}

// The keys of a section by name, the first of a name as TIniSection::FindKey finds it: a list of
// many entries is read in linear time, not with a walk through the section for every key.
class TKeyIndex {
public:
    explicit TKeyIndex(const TIniSection* s) {
        if (!s) return;
        keys.reserve(size_t(s->Keys.GetCount()));
        for (int i = 0; i < s->Keys.GetCount(); ++i) {
            const TIniKey* k = s->Keys.GetItem(i);
            keys.emplace(std::string_view(k->Name), k);
        }
    }
    const TIniKey* Find(std::string_view name) const {
        auto found = keys.find(name);
        return found == keys.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<std::string_view, const TIniKey*> keys;
};

int ReadCount(const TKeyIndex& s, const char* name, int def) {
    const TIniKey* key = s.Find(name);
    return key ? key->ReadInteger(def) : def;
}

TString ReadText(const TKeyIndex& s, const std::string& name) {
    const TIniKey* key = s.Find(name);
    return TString(key ? key->ReadString("") : "");
}

std::string FieldKey(int entry, int field) { return IniFormatInt(entry) + "_" + IniFormatInt(field); }

// The folder part of a path with its closing separator; empty for a bare name.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The ini writer for one list: every text goes through Put, which refuses the ones that would
// break out of their line. Each key is written once into a new image, so it is appended
// without a search for a key of its name.
class TListWriter {
public:
    explicit TListWriter(const std::string& path) : ini(path.c_str()) {}

    void Put(const char* section, const std::string& key, const char* text) {
        if (std::strpbrk(text, "\r\n[")) {
            if (refused.empty()) refused = std::string(section) + " " + key;
            return;
        }
        ini.AddSection(section)->Keys.Add(new TIniKey(key.c_str(), text));
    }
    void Put(const char* section, const std::string& key, int value) { Put(section, key, IniFormatInt(value).c_str()); }

    TIni ini;
    std::string refused; // the first key whose text was refused
};

} // namespace

// ---- TBatchData ------------------------------------------------------------------------------

TBatchData::TBatchData(TModules* modules) : Modules(modules), ref(std::make_unique<TRef>()) {}

TBatchData::~TBatchData() = default;

void TBatchData::SetRef(const TRef* source, int analyse) {
    if (!source) return;
    ref->Assign(*source);
    Settle(analyse);
}

void TBatchData::TakeRef(std::unique_ptr<TRef> trace, int analyse) {
    if (!trace) return;
    ref = std::move(trace);
    Settle(analyse);
}

void TBatchData::Settle(int analyse) {
    if (analyse) Analyse();
    ReleaseBulk();
}

void TBatchData::ReleaseBulk() {
    TSorData& s = *ref->SorData;
    delete s.DataPts;
    s.DataPts = new TSorBlockDataPoints;
    delete s.RawDataPts;
    s.RawDataPts = nullptr;
    s.EmbData->Clear();
    s.Specials->Clear();
    s.SpecialsCount = 0;
}

void TBatchData::Analyse() {
    if (!Modules) return;
    TAutoData request;
    request.Trace = ref->SorData;
    Modules->RunAuto(acAnalyse, &request, 0);
}

void TBatchData::SetFields(const std::vector<TString>* texts) {
    if (!texts) {
        fields.assign(kDefaultFieldCount, TString());
        return;
    }
    std::vector<TString> copy(*texts); // texts may be this entry's own fields
    fields = std::move(copy);
}

void TBatchData::ClearFields() { fields.clear(); }

const TString& TBatchData::GetField(int index) const {
    return index >= 0 && index < GetFieldCount() ? fields[size_t(index)] : EmptyText();
}

void TBatchData::Assign(const TBatchData& other) {
    if (&other == this) return;
    SetFields(&other.fields);
    SetRef(other.ref.get(), 0);
}

// ---- TBatchDataList --------------------------------------------------------------------------

TBatchDataList::TBatchDataList(TModules* modules) : Modules(modules), titles(kDefaultTitleCount) {}

TBatchDataList::~TBatchDataList() { ClearItems(); }

int TBatchDataList::Add(TBatchData* entry) {
    if (!entry) return -1;
    items.push_back(entry);
    return GetCount() - 1;
}

TBatchData* TBatchDataList::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? items[size_t(index)] : nullptr;
}

void TBatchDataList::Exchange(int a, int b) {
    if (a < 0 || b < 0 || a >= GetCount() || b >= GetCount()) return;
    std::swap(items[size_t(a)], items[size_t(b)]);
}

void TBatchDataList::Delete(int index) {
    if (index < 0 || index >= GetCount()) return;
    delete items[size_t(index)];
    items.erase(items.begin() + index);
}

void TBatchDataList::ClearItems() {
    for (TBatchData* entry : items) delete entry;
    items.clear();
}

void TBatchDataList::AddTitle(const TString& text) { titles.push_back(text); }

const TString& TBatchDataList::GetTitle(int index) const {
    return index >= 0 && index < GetTitleCount() ? titles[size_t(index)] : EmptyText();
}

void TBatchDataList::Clear() {
    ClearTitles();
    ClearItems();
}

void TBatchDataList::Assign(const TBatchDataList& other) {
    if (&other == this) return;
    ClearItems();
    for (const TBatchData* source : other.items) {
        auto entry = std::make_unique<TBatchData>(Modules);
        entry->Assign(*source);
        Add(entry.release());
    }
}

std::string TBatchDataList::ListFileName(const std::string& fileName) {
    return fileName.find(".rfl") == std::string::npos ? fileName + ".rfl" : fileName;
}

bool TBatchDataList::SaveToFile(const std::string& fileName, int fullPaths) {
    const std::string path = ListFileName(fileName);

    TListWriter w(path); // a new image: the file's old contents are not read
    w.Put(kReport, "Mode", mode);
    w.Put(kReport, "Protocol", protocol.c_str());
    w.Put(kTitle, "TitleCount", GetTitleCount());
    for (int i = 0; i < GetTitleCount(); ++i) w.Put(kTitle, IniFormatInt(i), titles[size_t(i)].c_str());
    w.Put(kMain, "Count", GetCount());
    w.Put(kMain, "AddFieldCount", items.empty() ? 0 : items[0]->GetFieldCount());
    for (int j = 0; j < GetCount(); ++j) {
        const TBatchData* entry = items[size_t(j)];
        std::string trace = entry->GetRef()->FileName.c_str();
        if (!fullPaths) trace = trace.substr(FolderOf(trace).size());
        w.Put(kMain, IniFormatInt(j), trace.c_str());
        for (int k = 0; k < entry->GetFieldCount(); ++k) w.Put(kMain, FieldKey(j, k), entry->GetField(k).c_str());
    }

    if (!w.refused.empty()) {
        std::string detail = path + " (" + w.refused + ")";
        LogError('D', "batch list not saved: a text holds a line break or '['", detail.c_str());
        return false;
    }
    if (w.ini.Save() != iniSaveOk) {
        LogError('D', "error writing batch list", path.c_str());
        return false;
    }
    return true;
}

TBatchData* TBatchDataList::AddFile(const std::string& path, const std::vector<TString>* fields) {
    if (!IsRegularFile(path)) return nullptr;
    try {
        auto trace = std::make_unique<TRef>(path.c_str());
        {
            TSorFile file(path.c_str(), "rb");
            trace->SorData->Read(&file);
            if (file.status != sfOk) return nullptr;
        }
        auto entry = std::make_unique<TBatchData>(Modules);
        entry->TakeRef(std::move(trace), 1); // the trace read is the entry's own: no copy
        entry->SetFields(fields);
        Add(entry.get());
        return entry.release();
    } catch (...) {
        return nullptr; // a damaged trace is left out like an unreadable one
    }
}

bool TBatchDataList::LoadFromFile(const std::string& fileName) {
    Clear();
    Skipped.clear();

    TIni ini(fileName.c_str());
    bool read = ini.Load() == 0;
    if (!read) LogError('D', "error reading batch list", fileName.c_str());
    const TIniSection* titleSection = ini.FindSection(kTitle);
    const TIniSection* mainSection = ini.FindSection(kMain);
    const TKeyIndex report(ini.FindSection(kReport)), title(titleSection), main(mainSection);

    mode = ReadCount(report, "Mode", brmPassport);
    protocol = ReadText(report, "Protocol");

    // A count never reaches past the keys the file holds (the eight header texts and one
    // field per entry are there whatever the file holds).
    int n = std::min(ReadCount(title, "TitleCount", kDefaultTitleCount),
                     std::max(kDefaultTitleCount, CountKeys(titleSection).indexes));
    for (int i = 0; i < n; ++i) AddTitle(ReadText(title, IniFormatInt(i)));

    TKeyCounts keys = CountKeys(mainSection);
    int m = std::min(ReadCount(main, "Count", 1), keys.indexes);
    int f = std::min(ReadCount(main, "AddFieldCount", 1), std::max(1, keys.fields));

    const std::string folder = FolderOf(fileName);
    for (int j = 0; j < m; ++j) {
        std::string name = ReadText(main, IniFormatInt(j)).c_str();
        std::string path = name.empty() || name[0] == '/' ? name : folder + name;
        bool loaded = false;
        if (!IsRegularFile(path)) {
            LogWarning('D', "batch list trace not found", path.c_str());
        } else {
            std::vector<TString> fields;
            for (int k = 0; k < f; ++k) fields.push_back(ReadText(main, FieldKey(j, k)));
            loaded = AddFile(path, &fields) != nullptr;
            if (!loaded) LogWarning('D', "batch list trace not loaded", path.c_str());
        }
        if (!loaded) Skipped.push_back(path);
    }
    return read;
}
