// The process-wide table of user-visible texts by numeric text id: the built-in English
// tables, overridden id by id by a language file (".lng").
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/SorString.h"
#include "model/TextSource.h"

class TIni;

// One record of a built-in table.
struct TStringRecord {
    int id;
    const char* text;
};

// The built-in English tables, loaded in this order: general texts (136 records, the last
// id 0 with an empty text), menu, hint and dialog texts (267 records, the last id 0), trace
// information texts (30 records).
extern const TStringRecord kGeneralTexts[];
extern const int kGeneralTextCount;
extern const TStringRecord kMenuDialogTexts[];
extern const int kMenuDialogTextCount;
extern const TStringRecord kTraceInfoTexts[];
extern const int kTraceInfoTextCount;
// The texts of the program's own further messages (ids 3701 on). They are not loaded into the
// table: a form's text that the table lacks reads as built in (DialogText), and a language file
// gives them as any other id.
extern const TStringRecord kProgramTexts[];
extern const int kProgramTextCount;

// Texts that the program uses as printf formats, and the conversions each may hold: one
// signature per accepted form, a letter per argument ('d' an int, 's' a string, 'f' a double),
// the forms separated by '|'. The first form is that of the built-in text.
struct TFormatTextRule {
    int id;
    const char* forms;
};
extern const TFormatTextRule kFormatTextRules[];
extern const int kFormatTextRuleCount;

// The argument signature of a printf format ("meas%02d.sor" gives "d"; "%%" takes none), or
// "?" when the format holds a conversion that the program never passes (a '*' width, a
// positional argument, %n, %p, a length modifier, an incomplete conversion).
std::string FormatSignature(const char* format);
// Whether a language text for this id may replace the built-in one: any text for an id that
// is not used as a format, else only a text whose signature is one of the id's forms.
bool FormatTextAccepted(int id, const char* text);

class TStringResource final : public ITextSource {
public:
    TStringResource();
    TStringResource(const TStringResource&) = delete;
    TStringResource& operator=(const TStringResource&) = delete;

    // Removes every text; version, charset, font name and file name stay.
    virtual void Clear();
    // Loads the language file named by FileName: 0, or -1 (logged) when it cannot be read.
    virtual int LoadFromFile();
    // Version, charset and font name from the unnamed section when it holds any line, then
    // every key whose name reads as a decimal id (not -1) through Set. A text that the program
    // formats is taken only with the conversions of its built-in text (FormatTextAccepted);
    // otherwise the text already held stays (logged). Returns 0.
    virtual int LoadFromIni(TIni* ini);
    // A language table linked into a module: no module carries one; reads nothing, returns 0.
    virtual int LoadFromResource(void* module, const TString& name, const TString& type);
    // Set for each of the first count records, in order.
    virtual void LoadFromArray(const TStringRecord* records, int count);
    // Every backslash-n pair becomes a blank and a line feed; the text of the id is replaced,
    // or a new one appended.
    virtual void Set(int id, const char* text);
    // The text of the id (code page 1251); empty, and an error logged, when there is none.
    TString Get(int id) override;
    virtual TString GetVersion();
    virtual TString GetCharset();
    virtual TString GetFontName();

    // The text as UTF-16, for the widgets; empty when there is none (logged like Get).
    TwString GetWide(int id);
    // Whether the id has a text.
    bool Has(int id) const { return index.count(id) != 0; }
    int GetCount() const { return int(texts.size()); }

    TString Version;
    TString Charset;
    TString FontName; // the report builder switches it while it prints
    TString FileName; // the language file; set by the caller before LoadFromFile

private:
    const TwString* Find(int id) const;

    std::vector<std::pair<int, TwString>> texts; // in insertion order
    std::unordered_map<int, size_t> index;
};

// Loading a language, as the main window does at start and after each change of the
// preference LanguageFile:
// the table is cleared and filled with the three built-in tables; an empty name keeps them
// (charset "1251", font "MS Sans Serif"); "!name" asks LoadFromResource; any other name is the
// file exeDir + name + ".lng" (an absolute name + ".lng" without exeDir). Returns 0, or -1
// after a failure: the error is logged, the table's FileName is emptied and *failedName
// receives the name to show as the caption of the message "Error loading resource file" (the
// file path, or the resource name).
int LoadLanguage(TStringResource& table, const char* languageFile, const std::string& exeDir, TString* failedName);
// The same without the first step: the language named by languageFile goes on top of the
// texts the table already holds (the trace information library fills its own built-in tables
// first).
int LoadLanguageTexts(TStringResource& table, const char* languageFile, const std::string& exeDir, TString* failedName);

// The font charset of a code-page name: "1251" (blanks around it allowed) 204, "2312" 134,
// any other decimal number in 0..255 itself, anything else 1.
int CharsetFromCodePage(const char* name);

// Names of the language tables linked into a module as resources of a type. No module of the
// system carries one, so nothing is appended.
void ListResourceNames(std::vector<TString>& list, void* module, const TString& type);

// The process-wide table, set by the main window; null until then.
TStringResource* StringTable();
void SetStringTable(TStringResource* table);
