/*
 * Keeps an ini file in memory as sections of name=value keys and moves it between disk and memory.
 * Load reads the whole regular file and passes its lines through TIniReader, whose hash indexes
 * let a repeated section or key merge into the first one in linear time; the section and file
 * methods merge the same way by linear search. The section and file reads, apart from
 * TIniSection::ReadInteger with create 0, add the section and key they ask for when missing, so
 * these appear in the next save. Save writes SaveToString through WriteWholeFile and keeps a
 * failure's errno per thread for LastIniSaveError.
 */
#include "model/Ini.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "model/FileWrite.h"

namespace {

// Allocates n bytes plus a closing zero with new[], which the owners free with delete[]; the
// length comes from n, so a span cut from a line needs no zero byte of its own.
char* CopyText(const char* s, size_t n) {
    char* b = new char[n + 1];
    if (n) std::memcpy(b, s, n);
    b[n] = 0;
    return b;
}

// A null text stays null, which leaves a key made without '=' with no value, so it is saved
// without '='.
char* CopyText(const char* s) { return s ? CopyText(s, std::strlen(s)) : nullptr; }

// Names starting with ';' or '#' are comments, which AddKey never merges, so each comment line is
// kept.
bool IsCommentName(const char* name) { return name && (name[0] == ';' || name[0] == '#'); }

// The C library's white space, as "%d" and "%lg" skip it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Made once; strtod_l then takes '.' as the decimal point whatever locale is in force.
locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// A write the system refuses for want of permission; a read-only file system (EROFS) or a full
// disk is a failure with its own cause.
int SaveCodeOf(int err) { return (err == EACCES || err == EPERM) ? iniSaveDenied : iniSaveFailed; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Number reading and writing

bool IniScanInt(const char* text, int* value, const char** end) {
    if (!text) return false;
    const char* p = text;
    while (IsBlank(*p)) ++p;
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    // A digit must follow the blanks and the optional sign, so "", "+" or "x1" fail and leave
    // *value untouched, which keeps the callers' defaults.
    if (*q < '0' || *q > '9') return false;
    errno = 0;
    char* stop = nullptr;
    long long v = std::strtoll(p, &stop, 10);
    // Clamped to the int range after strtoll, so "99999999999" reads as 2147483647.
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *value = int(v);
    if (end) *end = stop;
    return true;
}

bool IniScanFloat(const char* text, double* value, const char** end) {
    if (!text) return false;
    char* stop = nullptr;
    double v = strtod_l(text, &stop, CLocale());
    // Leading blanks, "inf", "nan" and hexadecimal forms are taken as strtod takes them.
    if (stop == text) return false;
    *value = v;
    if (end) *end = stop;
    return true;
}

int IniScanIntList(const char* text, int* values, int count) {
    if (!text) return 0;
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // Values are joined by a single comma with no blank before it; a blank after it is
            // skipped. Example: "1, 2 ,3" with count 3 stores 1 and 2, meets the blank before ",3"
            // and returns 2, and values[2] stays as it was.
            if (*p != ',') return i;
            ++p;
        }
        int v = 0;
        if (!IniScanInt(p, &v, &p)) return i;
        values[i] = v;
    }
    return count;
}

std::string IniFormatInt(int value) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string IniFormatFloat(double value) {
    char buf[64];
    // Six significant digits in general form, as "%g" gives them: 0.1 gives "0.1" and 1234567.0
    // gives "1.23457e+06".
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string IniFormatFixed(double value, int decimals) {
    char buf[400]; // the largest double with its sign, 309 digits, the point and the decimals
    // Held to 0 .. 40 decimals so the buffer always suffices: 3.14159 with 2 gives "3.14", and
    // with -1 it is treated as 0 and gives "3".
    int n = std::clamp(decimals, 0, 40);
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, n);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

// ---------------------------------------------------------------------------------------------
// TIniKey

TIniKey::TIniKey(const char* line) : TIniKey(FromSpan{}, line ? line : "", line ? std::strlen(line) : 0) {}

// Splits at the first '=' only, so "a=b=c" gives name "a" and value "b=c", and blanks around
// either are kept. A line without '=' gives a key whose Value is null.
TIniKey::TIniKey(FromSpan, const char* line, size_t length) {
    const char* eq = static_cast<const char*>(std::memchr(line, '=', length));
    if (eq) {
        Name = CopyText(line, size_t(eq - line));
        Value = CopyText(eq + 1, length - size_t(eq - line) - 1);
    } else {
        Name = CopyText(line, length);
        Value = nullptr;
    }
}

TIniKey::TIniKey(const char* name, const char* value) : Name(CopyText(name ? name : "")), Value(CopyText(value)) {}

TIniKey::~TIniKey() {
    delete[] Name;
    delete[] Value;
}

// An empty value counts as missing: "Key=" reads def, just as a key without '=' does.
const char* TIniKey::ReadString(const char* def) const { return (Value && *Value) ? Value : def; }

void TIniKey::WriteString(const char* text) {
    char* copy = CopyText(text); // before freeing: text may point into the old value
    delete[] Value;
    Value = copy;
}

// Takes the leading integer: "12abc" gives 12, while "abc", an empty value or a null value gives
// def.
int TIniKey::ReadInteger(int def) const {
    int v = def;
    return IniScanInt(Value, &v) ? v : def;
}

void TIniKey::WriteInteger(int value) { WriteString(IniFormatInt(value).c_str()); }

double TIniKey::ReadFloat(double def) const {
    double v = def;
    return IniScanFloat(Value, &v) ? v : def;
}

void TIniKey::WriteFloat(double value) { WriteString(IniFormatFloat(value).c_str()); }

// ---------------------------------------------------------------------------------------------
// TIniSection

TIniSection::TIniSection(const char* name) : Name(CopyText(name ? name : "")) {}

TIniSection::TIniSection(const TIniSection& other) : Name(CopyText(other.Name)) {
    for (int i = 0; i < other.Keys.GetCount(); ++i) {
        const TIniKey* k = other.Keys.GetItem(i);
        AddKey(k->Name, k->Value);
    }
}

TIniSection::~TIniSection() { delete[] Name; }

// A repeated non-comment name keeps the first key's place and takes the new value by a swap, so
// the later line wins and deleting the temporary key frees the old value. Returns the key that now
// holds the value.
TIniKey* TIniSection::AddLine(const char* line) {
    TIniKey* key = new TIniKey(line);
    if (!key->IsComment()) {
        if (TIniKey* old = FindKey(key->Name)) {
            std::swap(old->Value, key->Value);
            delete key;
            return old;
        }
    }
    Keys.Add(key);
    return key;
}

TIniKey* TIniSection::AddKey(const char* name, const char* value) {
    if (!IsCommentName(name)) {
        if (TIniKey* old = FindKey(name)) {
            old->WriteString(value);
            return old;
        }
    }
    TIniKey* key = new TIniKey(name, value);
    Keys.Add(key);
    return key;
}

TIniKey* TIniSection::FindKey(const char* name, int* index) const {
    if (!name) return nullptr;
    for (int i = 0; i < Keys.GetCount(); ++i) {
        TIniKey* k = Keys.GetItem(i);
        if (std::strcmp(k->Name, name) == 0) {
            if (index) *index = i;
            return k;
        }
    }
    return nullptr;
}

// A missing name is appended with a null Value, so even a read leaves the name in the section, to
// be saved as a line without '='.
TIniKey* TIniSection::GetKey(const char* name) {
    if (TIniKey* k = FindKey(name)) return k;
    TIniKey* key = new TIniKey(name);
    Keys.Add(key);
    return key;
}

const char* TIniSection::ReadString(const char* name, const char* def) { return GetKey(name)->ReadString(def); }

void TIniSection::WriteString(const char* name, const char* text) { GetKey(name)->WriteString(text); }

// With create 0 a missing key is not added; TIni::ReadInteger passes 1, so it adds the key as the
// other reads do.
int TIniSection::ReadInteger(const char* name, int def, int create) {
    TIniKey* k = create ? GetKey(name) : FindKey(name);
    return k ? k->ReadInteger(def) : def;
}

void TIniSection::WriteInteger(const char* name, int value) { GetKey(name)->WriteInteger(value); }

double TIniSection::ReadFloat(const char* name, double def) { return GetKey(name)->ReadFloat(def); }

void TIniSection::WriteFloat(const char* name, double value) { GetKey(name)->WriteFloat(value); }

// ---------------------------------------------------------------------------------------------
// The line reader shared by Load and LoadFromText. It keeps a name index of the sections and of
// the keys of each section, so that a file with many lines loads in linear time.

class TIniReader {
public:
    explicit TIniReader(TIni& ini) : ini(ini) {
        for (int i = 0; i < ini.Sections.GetCount(); ++i) {
            TIniSection* s = ini.Sections.GetItem(i);
            sections.emplace(s->Name, s); // the first of a name wins, as FindSection finds it
        }
        current = Section("");
    }

    // One line without its LF. A line ends at a zero byte, as a C string would; the CRs at its
    // end are dropped (so a line read back is the line that was written).
    void Line(const char* p, size_t n) {
        if (const void* nul = std::memchr(p, 0, n)) n = size_t(static_cast<const char*>(nul) - p);
        while (n > 0 && p[n - 1] == '\r') --n;
        if (n == 0) return;
        if (p[0] == '[') {
            // The name is the text between '[' and the line's last byte, whatever that byte is:
            // "[abc]" gives "abc", "[abc" gives "ab", and "[" or "[]" gives the unnamed section.
            current = Section(std::string(p + 1, n > 1 ? n - 2 : 0));
            return;
        }
        TIniKey* key = new TIniKey(TIniKey::FromSpan{}, p, n);
        if (!key->IsComment()) {
            // The same merge as TIniSection::AddLine, done through the hash index: the later value
            // takes the first key's place.
            auto& index = Index(current);
            auto found = index.find(key->Name);
            if (found != index.end()) {
                std::swap(found->second->Value, key->Value);
                delete key;
                return;
            }
            index.emplace(key->Name, key);
        }
        current->Keys.Add(key);
    }

    // Lines end with LF (or CR LF); the last one may have neither.
    void Text(const char* data, size_t size) {
        size_t start = 0;
        while (start < size) {
            const void* lf = std::memchr(data + start, '\n', size - start);
            // A last line without LF ends at size, and start = end + 1 then ends the loop: "a\nb"
            // gives the lines "a" and "b", and "a\n" gives just "a".
            size_t end = lf ? size_t(static_cast<const char*>(lf) - data) : size;
            Line(data + start, end - start);
            start = end + 1;
        }
    }

private:
    using KeyIndex = std::unordered_map<std::string_view, TIniKey*>;

    // A repeated header returns the first section of its name, so its lines continue that section
    // rather than open another.
    TIniSection* Section(const std::string& name) {
        auto found = sections.find(name);
        if (found != sections.end()) return found->second;
        TIniSection* s = new TIniSection(name.c_str());
        ini.Sections.Add(s);
        sections.emplace(s->Name, s);
        return s;
    }

    KeyIndex& Index(TIniSection* s) {
        auto found = keys.find(s);
        if (found != keys.end()) return found->second;
        // Built on the first key line of a section from the keys it already holds, so text loaded
        // later merges into them.
        KeyIndex& index = keys[s];
        for (int i = 0; i < s->Keys.GetCount(); ++i) {
            TIniKey* k = s->Keys.GetItem(i);
            if (!k->IsComment()) index.emplace(k->Name, k);
        }
        return index;
    }

    TIni& ini;
    TIniSection* current = nullptr;
    std::unordered_map<std::string_view, TIniSection*> sections;
    std::unordered_map<TIniSection*, KeyIndex> keys;
};

// ---------------------------------------------------------------------------------------------
// TIni

TIni::TIni(const char* fileName) : FileName(CopyText(fileName ? fileName : "")) {}

TIni::~TIni() { delete[] FileName; }

TIniSection* TIni::FindSection(const char* name, int* index) const {
    if (!name) return nullptr;
    for (int i = 0; i < Sections.GetCount(); ++i) {
        TIniSection* s = Sections.GetItem(i);
        if (std::strcmp(s->Name, name) == 0) {
            if (index) *index = i;
            return s;
        }
    }
    return nullptr;
}

TIniSection* TIni::AddSection(const char* name) {
    if (TIniSection* s = FindSection(name ? name : "")) return s;
    TIniSection* s = new TIniSection(name);
    Sections.Add(s);
    return s;
}

TIniSection* TIni::GetSection(const char* name) { return AddSection(name); }

TIniKey* TIni::AddKey(const char* section, const char* name, const char* value) {
    return GetSection(section)->AddKey(name, value);
}

const char* TIni::ReadString(const char* section, const char* name, const char* def) {
    return GetSection(section)->ReadString(name, def);
}

void TIni::WriteString(const char* section, const char* name, const char* text) {
    GetSection(section)->WriteString(name, text);
}

int TIni::ReadInteger(const char* section, const char* name, int def) {
    return GetSection(section)->ReadInteger(name, def, 1);
}

void TIni::WriteInteger(const char* section, const char* name, int value) {
    GetSection(section)->WriteInteger(name, value);
}

double TIni::ReadFloat(const char* section, const char* name, double def) {
    return GetSection(section)->ReadFloat(name, def);
}

void TIni::WriteFloat(const char* section, const char* name, double value) {
    GetSection(section)->WriteFloat(name, value);
}

namespace {

// The whole file, or an errno value. Only regular files are read, and only up to the limit:
// a device, a pipe or a huge file is refused rather than waited on.
int ReadWholeFile(const char* path, std::string& out) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the type check below
    // then refuses it.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno ? errno : EIO;
    int err = 0;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (S_ISDIR(st.st_mode)) {
        err = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        err = EINVAL;
    } else if (uint64_t(st.st_size) > TIni::kMaxFileSize) {
        err = EFBIG;
    } else {
        out.clear();
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            if (n == 0) break;
            if (out.size() + size_t(n) > TIni::kMaxFileSize) {
                err = EFBIG; // grew while being read
                break;
            }
            out.append(buf, size_t(n));
        }
    }
    ::close(fd);
    return err;
}

} // namespace

// A null path reads FileName. A failed read leaves every section as it was and puts its errno in
// loadError; a successful one replaces every section.
int TIni::Load(const char* path) {
    const char* p = path ? path : FileName;
    std::string data;
    int err = ReadWholeFile(p, data);
    if (err) {
        loadError = err;
        return 1;
    }
    loadError = 0;
    LoadFromBuffer(data.data(), data.size());
    return 0;
}

void TIni::LoadFromBuffer(const char* data, size_t size) {
    Sections.Clear();
    TIniReader reader(*this); // adds the unnamed section first
    reader.Text(data, size);
}

// Merges into the sections already held: a key present in both takes the text's value, and new
// keys and sections are appended. A null text only adds the unnamed section when it is missing.
void TIni::LoadFromText(const char* text) {
    TIniReader reader(*this);
    if (text) reader.Text(text, std::strlen(text));
}

namespace {

// The errno value of the last save on this thread that failed.
thread_local int lastSaveError = 0;

int SaveFailed(int err) {
    lastSaveError = err;
    return SaveCodeOf(err);
}

} // namespace

int LastIniSaveError() { return lastSaveError; }

// Clears the thread's last error first. A missing file (ENOENT) counts as a new, empty ini; any
// other read error is reported as a failed save would be.
int TIni::LoadForUpdate(const char* path) {
    lastSaveError = 0;
    if (Load(path) == 0) return iniSaveOk;
    if (loadError != ENOENT) return SaveFailed(loadError);
    Sections.Clear();
    return iniSaveOk;
}

namespace {

// A name or value as it goes into a line: up to its first LF, which would otherwise start a
// line of its own.
void AppendLineText(std::string& out, const char* s) { out.append(s, std::strcspn(s, "\n")); }

} // namespace

std::string TIni::SaveToString() const {
    std::string out;
    // Each section is followed by a blank line, and a section without keys is left out unless
    // SaveEmptySections is set. Example: key a=1 in the unnamed section and a key b without a
    // value in section S give "a=1\n\n[S]\nb\n\n".
    for (int i = 0; i < Sections.GetCount(); ++i) {
        const TIniSection* s = Sections.GetItem(i);
        if (!SaveEmptySections && s->Keys.GetCount() == 0) continue;
        if (s->Name[0]) {
            out += '[';
            AppendLineText(out, s->Name);
            out += "]\n";
        }
        for (int j = 0; j < s->Keys.GetCount(); ++j) {
            const TIniKey* k = s->Keys.GetItem(j);
            size_t start = out.size();
            // Text after a LF in a name or value is dropped, so "x\ny" is written as "x".
            AppendLineText(out, k->Name);
            if (k->Value) {
                out += '=';
                AppendLineText(out, k->Value);
            }
            // The reader drops the CRs at the end of a line: the line is written as it reads.
            while (out.size() > start && out.back() == '\r') out.pop_back();
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

void SetIniSaveFault(TIniSaveFault fault) { SetFileWriteFault(fault); }

int TIni::Save(const char* path) {
    const std::string text = SaveToString();
    lastSaveError = 0;
    // With rmOwnerWritable, a read-only file that is replaced becomes readable and writable by its
    // owner. A null path saves to FileName.
    int err = WriteWholeFile(path ? path : FileName, text.data(), text.size(), rmOwnerWritable);
    return err ? SaveFailed(err) : iniSaveOk;
}
