// What the library takes from the measurement parameter set besides its reader
// (TParametersMF::ReadFile): the refresh schedule of an averaged run and the check that a set
// is fit to measure with.
#pragma once

#include <cstdint>

class TParametersMF;
class TUnitOTDR;

// The accumulation steps (in units of the set's ScaleAVR) after which the picture of an
// averaged run is refreshed, up to 64; beyond them every fourth step.
inline constexpr int kRefreshTable[] = {1,  2,  3,  4,  6,  8,  10, 12, 14, 16, 19, 22,
                                        25, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64};
inline constexpr int kRefreshCount = int(sizeof kRefreshTable / sizeof kRefreshTable[0]);

// Whether the picture is refreshed after k accumulations: with s the set's ScaleAVR, beyond
// 64 s every multiple of 4 s, else a table entry times s. False for a ScaleAVR of 0.
bool IsRefreshCount(const TParametersMF& set, int64_t k);
// The number of table entries not larger than a (0..23); a below 0 means the set's AVR.
int RefreshStepCount(const TParametersMF& set, int a);

// Whether a parameter set can be measured with on this module. Its values become divisors,
// shift counts, array sizes, one-byte fields and laser indices, so a set is taken only with
// finite reals and: Serial 1..16, Takt 1..510 (Takt / 2 goes out in one byte), Sum 0..255
// (one byte; the built-in cycle tables carry Takt 1 and Sum 0), ScaleAVR and AVR at least 1,
// Lmax(nS) > 0, 0 <= L1 < L2, hPoints 0..7, vG and vM 0 or 1, NumLaser one of the module's
// lasers, Pulse(nS) >= 0.
bool CheckSet(const TParametersMF& set, const TUnitOTDR& module);
