/*
 * Reads or writes the threshold sets through one routine that maps INI keys to field pointers;
 * each class passes its key table, its file name and an optional integer key.
 */
#include "analysis/math/Thresholds.h"

#include "model/Ini.h"

namespace {

// A key name and the double it fills or writes.
struct TFloatKey {
    const char* key;
    double* field;
};

// One section of a threshold file, read or written as the mode asks; the integer key, when
// there is one, comes after the floats.
int ReadWriteSection(const char* path, const char* section, const char* mode, const TFloatKey* keys, int count,
                     const char* intKey, int32_t* intField) {
    // Only the first character of the mode is checked; anything but 'r' or 'w' returns 1
    // untouched.
    char m = mode ? mode[0] : 0;
    if (m != 'r' && m != 'w') return 1;
    TIni ini(path);
    if (m == 'r') {
        if (ini.Load() != 0) return 0;
        TIniSection* s = ini.GetSection(section ? section : "");
        // The field's current value is the default, so an absent key leaves it.
        for (int i = 0; i < count; ++i) *keys[i].field = s->ReadFloat(keys[i].key, *keys[i].field);
        if (intKey) *intField = s->ReadInteger(intKey, *intField);
        return 1;
    }
    int result = ini.LoadForUpdate();
    // A failed load for update is returned as is, before any key is written.
    if (result != iniSaveOk) return result;
    TIniSection* s = ini.GetSection(section ? section : "");
    for (int i = 0; i < count; ++i) s->WriteFloat(keys[i].key, *keys[i].field);
    if (intKey) s->WriteInteger(intKey, *intField);
    return ini.Save();
}

} // namespace

TTH::TTH(const char* fileName) : FileName(fileName ? fileName : "ThresH.ini") {}

int TTH::ReadWrite(const char* section, const char* mode) {
    const TFloatKey keys[] = {{"THLoss", &THLoss}, {"THRef", &THRef}, {"THEnd", &THEnd},  {"Event", &Event},
                              {"dBkm", &dBkm},     {"polar", &polar}, {"RefSat", &RefSat}};
    // The count 7 must match the table's length; MinPin follows as the integer key.
    return ReadWriteSection(FileName.c_str(), section, mode, keys, 7, "MinPin", &MinPin);
}

TTHU::TTHU(const char* fileName) : FileName(fileName ? fileName : "ThresH.ini") {}

int TTHU::ReadWrite(const char* section, const char* mode) {
    const TFloatKey keys[] = {{"THLoss", &THLoss}, {"THRef", &THRef}, {"THEnd", &THEnd}};
    // TTHU has no integer key, so both integer arguments are null.
    return ReadWriteSection(FileName.c_str(), section, mode, keys, 3, nullptr, nullptr);
}
