// The distance unit in force for everything the user sees: conversions between km (the unit
// of every computation) and the display unit, number formats, and the short unit names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ITextSource;

// Display units.
enum TLenUnitType : int32_t { luKm = 0, luM = 1, luFt = 2, luKft = 3, luMi = 4 };

class TLenUnit final {
public:
    // Slots of the name table shared by every instance.
    enum : int {
        nmKm = 0,
        nmM = 1,
        nmFt = 2,
        nmKft = 3,
        nmMi = 4, // distance units
        nmLevel = 5,
        nmTime = 6,
        nmMultiMode = 7,
        nmSingleMode = 8,
        kNameCount = 9,
        kNameLength = 15, // characters of a name at most
    };

    // Copies the default names ("km", "m", "ft", "kf", "ml", "dB", "ns") into slots 0..6
    // (the mile is "ml" until the names are loaded), then SetType(0).
    TLenUnit();

    virtual double KmToM(double x);
    virtual double KmToFt(double x);
    virtual double KmToKft(double x);
    virtual double KmToMi(double x);
    virtual double MToKm(double x);
    virtual double FtToKm(double x);
    virtual double KftToKm(double x);
    virtual double MiToKm(double x);
    // Each name slot := the text of its id (2001..2005, 2000, 2010, 2551, 2552), cut to 15
    // characters. Nothing happens without a text source.
    virtual void LoadNames(ITextSource* texts);
    virtual void SetType(int type);
    virtual int GetType();
    virtual const char* GetCode();
    // "km", "mt", "ft", "kf", "mi" for 0..4; "km" for any other type.
    virtual const char* GetCodeOf(int type);
    // 1 "mt", 2 "ft", 3 "kf", 4 "mi" (exact, case-sensitive); 0 for anything else.
    virtual int ParseCode(const char* code);
    // x in unit t to km; any other t gives x.
    virtual double ToKmEx(double x, int t);
    virtual double ToKm(double x);
    // km to unit t; any other t gives x.
    virtual double FromKmEx(double x, int t);
    virtual double FromKm(double x);
    // Feet for ft, kft and mi; metres otherwise.
    virtual double KmToShortUnit(double x);
    // 4 for km, kft and mi; 0 otherwise.
    virtual int GetDecimals();
    // The formatters write into buffer (at most size bytes with the closing zero, cut when it
    // is too small) and return the length of the text written.
    // A distance in unit t ("%.*lf", optionally " " and the unit name); a value that is not
    // at least 0 (negative or NaN) counts as 0.
    virtual int FormatDistanceEx(char* buffer, size_t size, double x, int t, int withName);
    virtual int FormatDistance(char* buffer, size_t size, double x, int withName);
    // A level with 3 decimals, optionally " " and the level unit.
    virtual int FormatLevel(char* buffer, size_t size, double x, int withName);
    // FormatRoundedEx(v, v, no trimming).
    virtual int FormatRounded(char* buffer, size_t size, double v);
    // v rounded as its magnitude m asks (hundreds, tens, units, or 1..3 decimals); with trim,
    // trailing zeros of a decimal text are removed, then a trailing point.
    virtual int FormatRoundedEx(char* buffer, size_t size, double v, double m, int trim);
    // "SM-1310": the multimode name for fibre type 651, else the single-mode name, '-', number.
    virtual int FormatFiberType(char* buffer, size_t size, int fiberType, int number);
    virtual const char* GetName();
    // Name slot i (0..8); "" for any other index.
    virtual const char* GetNameOf(int i);
    // The metre name for km and m, else the foot name.
    virtual const char* GetShortUnitName();
    virtual const char* GetLevelUnitName();
    virtual const char* GetTimeUnitName();

    // The same code rules without an object (constructing one resets the shared names).
    static const char* CodeOfType(int type);
    static int TypeOfCode(const char* code);

    // Room for the longest text of FormatDistance: a distance with four decimals and a name.
    static constexpr size_t kTextSize = 352;

private:
    int32_t type = 0;
};

// A distance in km and a level in dB as the unit writes them, without the unit's name (code
// page 1251).
std::string DistanceText(TLenUnit& unit, double km);
std::string LevelText(TLenUnit& unit, double dB);
// A place on a trace as the unit writes a distance, keeping the minus sign of a place before
// the trace's zero (a launch lead that the trace's user offset puts at negative distances),
// which DistanceText writes as 0.
std::string PlaceText(TLenUnit& unit, double km);

// The program's distance unit in force (the main window's), for what reads it without being
// handed one (the report fields); null until the program sets one.
TLenUnit* ProcessLenUnit();
void SetProcessLenUnit(TLenUnit* unit);
