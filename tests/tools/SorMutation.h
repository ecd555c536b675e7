// Random damage to a trace in memory, for the sweeps over hostile input: each damage sets one
// field of one block (a count, a segment's length, spacing or pulse width, an event's time,
// markers or code, the points' count, a set's scale factor or points, the maker's offsets and
// scale factors, a landmark's place, ...) to a value that a damaged file may hold, or reorders,
// drops or repeats records. The trace is then written as it is, so that the damage reaches
// whoever reads the file. The same seed on the same trace gives the same damage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TSorData;

// The random numbers of a mutation (splitmix64: the same on every machine and library).
class TMutationRandom {
public:
    explicit TMutationRandom(uint64_t seed) : state(seed) {}
    uint64_t Next();
    // A number in [0, n) (0 for n <= 0).
    int64_t Below(int64_t n);
    // A number in [lo, hi].
    int64_t Between(int64_t lo, int64_t hi);

private:
    uint64_t state;
};

// A value of a field of range [lo, hi] that was old: the ends of the range and their
// neighbours, 0, -1, 1, the old value doubled, halved, negated or moved by one, a random value
// of the range or a small one.
int64_t HostileValue(TMutationRandom& r, int64_t old, int64_t lo, int64_t hi);

// Applies count damages drawn from seed to the trace; one line for each says what changed
// ("FxdParams.NPPW[0]: 5000 -> 2147483647").
std::vector<std::string> MutateTrace(TSorData& trace, uint64_t seed, int count);
