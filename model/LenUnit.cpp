/*
 * Keeps one display unit type per object, converts distances between km and that unit, maps types
 * to short codes, and formats distances, levels, rounded magnitudes and fibre names into caller
 * buffers. Unit names live in one table shared by all instances. The constructor writes defaults
 * into slots 0..6, and LoadNames overwrites all nine slots from a text source, so every object
 * sees the latest names. Formatters build a std::string with locale-independent std::to_chars and
 * cut it into the caller's buffer through Put.
 */
#include "model/LenUnit.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "model/Saturate.h"
#include "model/TextSource.h"

namespace {

// Zero-initialized static storage, so slots 7 and 8 hold empty names until LoadNames fills them.
// The extra byte of each slot holds the terminator.
char g_names[TLenUnit::kNameCount][TLenUnit::kNameLength + 1];

const char* const kDefaultNames[7] = {"km", "m", "ft", "kf", "ml", "dB", "ns"};
// Text ids for slots 0..8, in slot order, read by LoadNames.
const int kNameIds[TLenUnit::kNameCount] = {2001, 2002, 2003, 2004, 2005, 2000, 2010, 2551, 2552};
const char* const kCodes[5] = {"km", "mt", "ft", "kf", "mi"};

void SetName(int slot, const char* text) {
    // strncpy writes no terminator when the text has 15 or more characters, hence the explicit
    // zero in the last byte; longer names are cut to 15.
    std::strncpy(g_names[slot], text, TLenUnit::kNameLength);
    g_names[slot][TLenUnit::kNameLength] = 0;
}

// Text into the caller's buffer, cut to its size; the length written.
int Put(char* buffer, size_t size, const std::string& text) {
    if (!buffer || size == 0) return 0;
    // Keeps room for the terminator: a 10-character text into a buffer of size 8 copies 7
    // characters and returns 7.
    size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return int(n);
}

// "%.*lf" in the "C" locale.
std::string Fixed(double v, int decimals) {
    char buf[400];
    // When to_chars reports an error the result is an empty text.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

std::string Decimal(int v) {
    // An int needs at most 11 characters, so this buffer is never too small.
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

TLenUnit::TLenUnit() {
    for (int i = 0; i < 7; ++i) SetName(i, kDefaultNames[i]);
    SetType(0);
}

double TLenUnit::KmToM(double x) { return x * 1000.0; }
double TLenUnit::KmToFt(double x) { return x * 3280.84; }
double TLenUnit::KmToKft(double x) { return x * 3.280839895013123; }
double TLenUnit::KmToMi(double x) { return x * 0.6213765977145769; }
double TLenUnit::MToKm(double x) { return x * 0.001; }
double TLenUnit::FtToKm(double x) { return x * 0.0003047999902464003; }
double TLenUnit::KftToKm(double x) { return x * 0.3048; }
double TLenUnit::MiToKm(double x) { return x * 1.60933; }

void TLenUnit::LoadNames(ITextSource* texts) {
    if (!texts) return;
    for (int i = 0; i < kNameCount; ++i) SetName(i, texts->Get(kNameIds[i]).c_str());
}

void TLenUnit::SetType(int t) { type = t; }
int TLenUnit::GetType() { return type; }
const char* TLenUnit::GetCode() { return GetCodeOf(type); }
const char* TLenUnit::GetCodeOf(int t) { return CodeOfType(t); }
int TLenUnit::ParseCode(const char* code) { return TypeOfCode(code); }

const char* TLenUnit::CodeOfType(int t) { return (t >= 0 && t < 5) ? kCodes[t] : kCodes[0]; }

int TLenUnit::TypeOfCode(const char* code) {
    // The loop starts at 1 because "km", a null code and any unknown code all give 0.
    if (!code) return 0;
    for (int t = 1; t < 5; ++t)
        if (std::strcmp(code, kCodes[t]) == 0) return t;
    return 0;
}

double TLenUnit::ToKmEx(double x, int t) {
    switch (t) {
    case luM: return MToKm(x);
    case luFt: return FtToKm(x);
    case luKft: return KftToKm(x);
    case luMi: return MiToKm(x);
    default: return x;
    }
}

double TLenUnit::ToKm(double x) { return ToKmEx(x, type); }

double TLenUnit::FromKmEx(double x, int t) {
    switch (t) {
    case luM: return KmToM(x);
    case luFt: return KmToFt(x);
    case luKft: return KmToKft(x);
    case luMi: return KmToMi(x);
    default: return x;
    }
}

double TLenUnit::FromKm(double x) { return FromKmEx(x, type); }

double TLenUnit::KmToShortUnit(double x) {
    return (type == luFt || type == luKft || type == luMi) ? KmToFt(x) : KmToM(x);
}

int TLenUnit::GetDecimals() { return (type == luKm || type == luKft || type == luMi) ? 4 : 0; }

int TLenUnit::FormatDistanceEx(char* buffer, size_t size, double x, int t, int withName) {
    // The negated test also catches NaN, which fails every comparison.
    if (!(x >= 0)) x = 0;
    double v = x;
    // These defaults serve km and any unknown type: the value stays as it is, with 4 decimals and
    // the km name.
    int decimals = 4;
    int slot = nmKm;
    switch (t) {
    case luM: v = KmToM(x), decimals = 0, slot = nmM; break;
    // Example: 1.5 km in ft is 4921.26, written with 0 decimals as "4921".
    case luFt: v = KmToFt(x), decimals = 0, slot = nmFt; break;
    case luKft: v = KmToKft(x), slot = nmKft; break;
    case luMi: v = KmToMi(x), slot = nmMi; break;
    default: break;
    }
    std::string text = Fixed(v, decimals);
    if (withName) text += std::string(" ") + g_names[slot];
    return Put(buffer, size, text);
}

int TLenUnit::FormatDistance(char* buffer, size_t size, double x, int withName) {
    return FormatDistanceEx(buffer, size, x, type, withName);
}

int TLenUnit::FormatLevel(char* buffer, size_t size, double x, int withName) {
    std::string text = Fixed(x, 3);
    if (withName) text += std::string(" ") + g_names[nmLevel];
    return Put(buffer, size, text);
}

int TLenUnit::FormatRounded(char* buffer, size_t size, double v) { return FormatRoundedEx(buffer, size, v, v, 0); }

int TLenUnit::FormatRoundedEx(char* buffer, size_t size, double v, double m, int trim) {
    std::string text;
    // Each threshold adds half a rounding step, so a value that rounds up into the next magnitude
    // uses that magnitude's format. For example, m = 9.96 gives 10.46 >= 10, so v is rounded to
    // units and written "10" instead of "10.0".
    if (m + 50 >= 1000)
        text = Decimal(SaturateCast<int>(100.0 * std::trunc(v * 0.01 + 0.5)));
    else if (m + 5 >= 100)
        text = Decimal(SaturateCast<int>(10.0 * std::trunc(v * 0.1 + 0.5)));
    else if (m + 0.5 >= 10)
        text = Decimal(SaturateCast<int>(std::trunc(v + 0.5)));
    else if (m + 0.05 >= 1)
        text = Fixed(v, 1);
    else if (m + 0.005 >= 0.1)
        text = Fixed(v, 2);
    else
        text = Fixed(v, 3);
    // Only texts with a point are trimmed, so "100" keeps its zeros, while "2.50" becomes "2.5"
    // and "3.000" becomes "3".
    if (trim && text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return Put(buffer, size, text);
}

int TLenUnit::FormatFiberType(char* buffer, size_t size, int fiberType, int number) {
    // Slots 7 and 8 stay empty until LoadNames runs, so before that the text is only '-' and the
    // number.
    std::string text = g_names[fiberType == 651 ? nmMultiMode : nmSingleMode];
    text += '-';
    text += Decimal(number);
    return Put(buffer, size, text);
}

const char* TLenUnit::GetName() { return GetNameOf(type); }

const char* TLenUnit::GetNameOf(int i) { return (i >= 0 && i < kNameCount) ? g_names[i] : ""; }

// Any type other than km and m, unknown ones included, gets the foot name.
const char* TLenUnit::GetShortUnitName() { return g_names[(type == luKm || type == luM) ? nmM : nmFt]; }

const char* TLenUnit::GetLevelUnitName() { return g_names[nmLevel]; }

const char* TLenUnit::GetTimeUnitName() { return g_names[nmTime]; }

std::string DistanceText(TLenUnit& unit, double km) {
    char text[TLenUnit::kTextSize];
    unit.FormatDistance(text, sizeof text, km, 0);
    return text;
}

std::string PlaceText(TLenUnit& unit, double km) {
    // NaN and non-negative values go straight to DistanceText. For a negative place, the minus
    // sign is put before the text of the absolute value, because FormatDistanceEx writes negatives
    // as 0; for example, -0.25 km gives "-0.2500".
    if (!(km < 0)) return DistanceText(unit, km);
    const std::string text = DistanceText(unit, -km);
    // A value that rounds to zero has no sign.
    return text.find_first_of("123456789") == std::string::npos ? text : "-" + text;
}

std::string LevelText(TLenUnit& unit, double dB) {
    char text[TLenUnit::kTextSize];
    unit.FormatLevel(text, sizeof text, dB, 0);
    return text;
}

namespace {
// Only stored, never deleted here: the unit set through SetProcessLenUnit must outlive its use by
// ProcessLenUnit callers.
TLenUnit* processLenUnit = nullptr;
}

TLenUnit* ProcessLenUnit() { return processLenUnit; }

void SetProcessLenUnit(TLenUnit* unit) { processLenUnit = unit; }
