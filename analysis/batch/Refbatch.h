// Batch lists: the traces collected for a cable passport or protocol. Each entry holds its own
// copy of a trace (without its points: see SetRef) and a few descriptive texts (module number
// and colour, fibre type and colour); the list adds eight header texts for the cable, a report
// mode and a protocol name.
// The main window owns one list for the whole run; the batch dialog edits it, the cable
// report reads it, and it is saved to and loaded from ".rfl" files (ini files):
//
//   [REPORT]  Mode=<0 passport, 1 protocol>   Protocol=<name>
//   [TITLE]   TitleCount=<n>   0=<title> ... n-1=<title>
//   [MAIN]    Count=<m>   AddFieldCount=<fields of the first entry>
//             j=<trace file of entry j>   j_k=<field k of entry j>   (j from 0 to m - 1)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/SorString.h"

class TIniSection;
class TModules;
class TRef;

// Report modes of a batch list.
enum TBatchReportMode : int { brmPassport = 0, brmProtocol = 1 };

class TBatchData {
public:
    // Fields the program gives an entry: module number, module colour, fibre type, fibre colour.
    static constexpr int kDefaultFieldCount = 4;

    // An empty trace and no fields. The analysis runs through modules (not owned; null: the
    // entry is never analysed).
    explicit TBatchData(TModules* modules = nullptr);
    ~TBatchData();
    TBatchData(const TBatchData&) = delete;
    TBatchData& operator=(const TBatchData&) = delete;

    // The entry's trace := a deep copy of source (TRef::Assign); with a nonzero analyse the
    // copy is then analysed (Analyse). Then the entry lets go of the bulk of its trace, which
    // neither the list nor its cable protocol reads: the data points (also the unsmoothed ones),
    // the embedded records and the blocks of other names. Parameters, events and file name
    // stay. A null source changes nothing.
    void SetRef(const TRef* source, int analyse);
    // The same with a trace that the entry takes as its own instead of a copy; null changes
    // nothing.
    void TakeRef(std::unique_ptr<TRef> trace, int analyse);
    // Runs the automatic analysis (acAnalyse, value 0) on the entry's trace through the module
    // host; the library rebuilds the trace's key events in place. The result is not used.
    void Analyse();

    // Replaces the fields by copies of the texts, in order; null gives four empty fields.
    void SetFields(const std::vector<TString>* texts);
    void ClearFields();
    // Field index; the empty text for an index outside the fields.
    const TString& GetField(int index) const;
    int GetFieldCount() const { return int(fields.size()); }
    const std::vector<TString>& GetFields() const { return fields; }
    TRef* GetRef() const { return ref.get(); }

    // SetFields with the other's fields, then SetRef with the other's trace and no analysis.
    void Assign(const TBatchData& other);

    TModules* Modules;

private:
    // After the entry's trace was set: the analysis when asked, then ReleaseBulk.
    void Settle(int analyse);
    void ReleaseBulk();

    std::unique_ptr<TRef> ref; // never null
    std::vector<TString> fields;
};

class TBatchDataList {
public:
    // Header texts after construction and when a list file gives no count: cable brand,
    // technical conditions, certificate number, factory number, drum number, cable length in
    // m, date of manufacture, length of the normalising coil in m.
    static constexpr int kDefaultTitleCount = 8;

    // Eight empty titles, no entries, mode 0, no protocol name. Entries that LoadFromFile and
    // Assign make are analysed through modules (not owned; may be null).
    explicit TBatchDataList(TModules* modules = nullptr);
    ~TBatchDataList();
    TBatchDataList(const TBatchDataList&) = delete;
    TBatchDataList& operator=(const TBatchDataList&) = delete;

    // Appends the entry (the list owns it from now on) and returns its index; -1 for null.
    int Add(TBatchData* entry);
    // The entry; null for an index outside the entries.
    TBatchData* GetItem(int index) const;
    int GetCount() const { return int(items.size()); }
    // The entries in list order (the cable report sorts a copy of this list).
    const std::vector<TBatchData*>& GetItems() const { return items; }
    // Reads the trace file with the program's own reader into a new entry, analysed, with the
    // texts as its fields (null: four empty ones), and appends it. Null, with nothing added,
    // when the name is not a regular file, the trace cannot be read, or reading or analysing it
    // raised an error.
    TBatchData* AddFile(const std::string& path, const std::vector<TString>* fields);
    // Swaps two entries; nothing when either index lies outside the entries.
    void Exchange(int a, int b);
    // Deletes the entry and removes it; nothing for an index outside the entries.
    void Delete(int index);
    void ClearItems();

    void AddTitle(const TString& text);
    // Title index; the empty text for an index outside the titles.
    const TString& GetTitle(int index) const;
    int GetTitleCount() const { return int(titles.size()); }
    void ClearTitles() { titles.clear(); }
    // ClearTitles, then ClearItems: no titles and no entries.
    void Clear();

    int GetMode() const { return mode; }
    void SetMode(int value) { mode = value; }
    const TString& GetProtocol() const { return protocol; }
    void SetProtocol(const TString& name) { protocol = name; }

    // Replaces the entries by copies of the other's (TBatchData::Assign, no analysis); titles,
    // mode and protocol name stay as they are.
    void Assign(const TBatchDataList& other);

    // The name a list is saved under: ".rfl" appended when the name does not contain it anywhere.
    static std::string ListFileName(const std::string& fileName);
    // Writes the list as a ".rfl" file (".rfl" is appended when the name does not contain it
    // anywhere): trace paths in full with a nonzero fullPaths, else only their file names.
    // The file is written whole through a temporary file; false, with the file that was there
    // left as it was and an error logged (source 'D'), when it could not be written or when a
    // text holds a line break or '[' (such a text could start a key or a section of its own).
    bool SaveToFile(const std::string& fileName, int fullPaths);
    // Replaces the whole list (titles included) by the contents of a ".rfl" file. A trace name
    // that is not an absolute path is taken relative to the list file's folder. Entries whose
    // trace is missing, unreadable or fails to load are left out (a warning is logged for each
    // and its name is kept in Skipped); every entry loaded is analysed again. Counts larger
    // than the keys the file holds are cut to them. False when the file could not be read: the
    // list then holds eight empty titles, no entries, mode 0 and no protocol name.
    bool LoadFromFile(const std::string& fileName);

    // The trace files named by the last LoadFromFile that were not loaded, in file order.
    std::vector<std::string> Skipped;
    TModules* Modules;

private:
    std::vector<TString> titles;
    std::vector<TBatchData*> items; // owned
    int mode = brmPassport;
    TString protocol;
};
