// The analysis library's view of a trace: its coded levels are the levels the data points give,
// set by set and scale factor by scale factor, also after a level is stored; its sums over runs
// of points are, to the last bit, the sums that a table of the running sum before every point
// gives (long runs) and that a plain loop gives (short runs), for the levels, their stretched and
// their linear values, on either level scale.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "automat/AutoFixtures.h"
#include "libs/automat/AutoTrace.h"
#include "model/SorData.h"

using namespace automat;

namespace {

enum TKind { kLevels, kStretched, kLinear };

double Transformed(const TAutoTrace& t, TKind kind, int64_t i) {
    const double level = t.Level(i);
    return kind == kLevels ? level : kind == kStretched ? t.Stretch(level) : t.LevelToLinear(level, 0);
}

// The running sum before every point, taken point by point in extended precision.
std::vector<long double> RunningSums(const TAutoTrace& t, TKind kind) {
    std::vector<long double> sums(size_t(t.Count()) + 1, 0.0L);
    for (int64_t i = 0; i < t.Count(); ++i) sums[size_t(i) + 1] = sums[size_t(i)] + Transformed(t, kind, i);
    return sums;
}

long double PlainSum(const TAutoTrace& t, TKind kind, int64_t a, int64_t b) {
    long double sum = 0;
    for (int64_t i = a; i < b; ++i) sum += Transformed(t, kind, i);
    return sum;
}

// Every run [a, b) of the list against the table of every point (runs of more than 64 points) or
// the plain loop (runs of up to 8 points), for the three sums of the view.
void ExpectSumsOfRuns(const TAutoTrace& t, const std::vector<std::pair<int64_t, int64_t>>& runs, const char* what) {
    const std::vector<long double> levels = RunningSums(t, kLevels);
    const std::vector<long double> stretched = RunningSums(t, kStretched);
    const std::vector<long double> linear = RunningSums(t, kLinear);
    int wrong = 0;
    for (auto [a, b] : runs) {
        ASSERT_TRUE(0 <= a && a <= b && b <= t.Count()) << a << " " << b;
        const int64_t n = b - a;
        if (n > 8 && n <= 64) continue;
        long double wantStretched = 0, wantLinear = 0;
        double wantLevels = 0;
        if (n <= 8) {
            wantStretched = PlainSum(t, kStretched, a, b);
            wantLinear = PlainSum(t, kLinear, a, b);
            wantLevels = double(PlainSum(t, kLevels, a, b));
        } else {
            wantStretched = stretched[size_t(b)] - stretched[size_t(a)];
            wantLinear = linear[size_t(b)] - linear[size_t(a)];
            wantLevels = double(0.0L + levels[size_t(b)] - levels[size_t(a)]);
        }
        const bool same = t.StretchedSum(a, b) == wantStretched && t.LinearSum(a, b) == wantLinear &&
                          (n == 0 || t.SumLevels(a, n) == wantLevels);
        if (!same && ++wrong <= 5)
            ADD_FAILURE() << what << ": points [" << a << ", " << b << "): stretched " << double(t.StretchedSum(a, b))
                          << " for " << double(wantStretched) << ", linear " << double(t.LinearSum(a, b)) << " for "
                          << double(wantLinear) << ", levels " << t.SumLevels(a, n) << " for " << wantLevels;
    }
    EXPECT_EQ(wrong, 0) << what;
}

// Runs that start at every place of the first blocks and end at every place of later ones (the
// same block and the next ones included), runs up to the last point, and runs spread over the
// whole trace.
std::vector<std::pair<int64_t, int64_t>> RunsOver(int64_t count) {
    std::vector<std::pair<int64_t, int64_t>> runs;
    for (int64_t a = 0; a < 40 && a < count; ++a)
        for (int64_t n : {0, 1, 5, 8, 65, 66, 67, 70, 71, 72, 73, 80, 97, 200})
            if (a + n <= count) runs.emplace_back(a, a + n);
    for (int64_t n : {0, 3, 8, 65, 99, 1000}) {
        for (int64_t back = 0; back < 20; ++back) {
            const int64_t b = count - back;
            if (b - n >= 0) runs.emplace_back(b - n, b);
        }
    }
    std::mt19937_64 random(7);
    for (int k = 0; k < 3000; ++k) {
        int64_t a = int64_t(random() % uint64_t(count + 1)), b = int64_t(random() % uint64_t(count + 1));
        if (a > b) std::swap(a, b);
        runs.emplace_back(a, b);
    }
    runs.emplace_back(0, count);
    return runs;
}

// A noisy trace whose noise lies below the minimum level of its scale, so that stretching and
// the linear scale's lower branch both take part; points not a multiple of any block.
std::unique_ptr<TSorData> NoisyTrace(int points) {
    return GenerateTrace("pulse=100 spacing=4 points=" + std::to_string(points) +
                         " att=0.25 level=-8 noise=-24 minlevel=-20 event=8,0.4,-40 end=20,-20 seed=11");
}

// A trace whose data points are held in sets of the given sizes and scale factors, each point's
// raw value from the function of its index.
std::unique_ptr<TSorData> SetTrace(const std::vector<std::pair<int32_t, int16_t>>& sets, uint16_t (*raw)(int64_t)) {
    int32_t total = 0;
    for (auto [tps, sf] : sets) total += tps;
    auto trace = std::make_unique<TSorData>();
    BuildLevelTrace(std::vector<double>(size_t(total), -10.0), *trace);
    delete trace->DataPts;
    trace->DataPts = new TSorBlockDataPoints;
    int64_t i = 0;
    for (auto [tps, sf] : sets) {
        TSorBlockDataPoints1SF* s = trace->DataPts->AddSet(tps, sf);
        for (int32_t j = 0; j < tps; ++j) s->DSF[size_t(j)] = raw(i++);
    }
    return trace;
}

uint16_t Wavy(int64_t i) { return uint16_t(5000 + (i * 7919) % 30011); }

void ExpectLevelsOfTheData(const TAutoTrace& t, const char* what) {
    const TSorBlockDataPoints& d = *t.Trace()->DataPts;
    int wrong = 0;
    for (int32_t i = 0; i < t.Count(); ++i)
        if (std::bit_cast<uint64_t>(t.Level(i)) != std::bit_cast<uint64_t>(d.GetValue(i)) && ++wrong <= 5)
            ADD_FAILURE() << what << ": point " << i << " reads " << t.Level(i) << " where the data hold "
                          << d.GetValue(i);
    EXPECT_EQ(wrong, 0) << what;
}

} // namespace

TEST(AutoTrace, SumsOfRunsAreThoseOfATableOfEveryPoint) {
    for (int points : {10003, 4096, 1, 7, 8, 9, 130}) {
        auto trace = NoisyTrace(points);
        TAutoTrace t(trace.get());
        ASSERT_TRUE(t.IsAttached()) << points;
        ASSERT_EQ(t.Count(), points);
        ExpectSumsOfRuns(t, RunsOver(points), ("scale 1, points " + std::to_string(points)).c_str());
        // The other level scale: the sums follow it without being told.
        trace->QZVParams->SetNegativeScale(2);
        ExpectSumsOfRuns(t, RunsOver(points), ("scale 2, points " + std::to_string(points)).c_str());
    }
}

TEST(AutoTrace, LevelsAndSumsOfEverySetAndScaleFactor) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int16_t>> sets;
    } cases[] = {
        {"one set", {{5000, 1000}}},
        {"sets of one scale factor", {{1000, 1000}, {0, 1000}, {3001, 1000}, {999, 1000}}},
        {"sets of several scale factors", {{1000, 1000}, {2000, 500}, {1500, 1000}, {503, 333}}},
        {"a set without a scale factor", {{700, 1000}, {300, 0}, {700, 1000}}},
        {"a negative scale factor", {{400, -1000}, {400, 1000}}},
    };
    for (const Case& c : cases) {
        auto trace = SetTrace(c.sets, Wavy);
        TAutoTrace t(trace.get());
        ASSERT_TRUE(t.IsAttached()) << c.what;
        ExpectLevelsOfTheData(t, c.what);
        EXPECT_EQ(t.Level(-1), kNoLevel);
        EXPECT_EQ(t.Level(t.Count()), kNoLevel);
        ExpectSumsOfRuns(t, RunsOver(t.Count()), c.what);
    }
}

// Views hand their working memory on to the next view of the same thread: a view must read only
// its own trace, whatever the one before it held (more points, other levels, built tables).
TEST(AutoTrace, AViewReadsOnlyItsOwnTraceAfterAnother) {
    auto big = NoisyTrace(10003);
    auto small = SetTrace({{130, 1000}, {77, 500}}, Wavy);
    TAutoTrace t(big.get());
    ASSERT_TRUE(t.IsAttached());
    ExpectSumsOfRuns(t, RunsOver(t.Count()), "the first trace");
    ASSERT_EQ(t.Attach(small.get()), tfNone);
    ASSERT_EQ(t.Count(), 207);
    ExpectLevelsOfTheData(t, "attached again");
    ExpectSumsOfRuns(t, RunsOver(t.Count()), "attached again");
    t.Detach();
    // Two views at once: one takes the memory left behind, the other its own.
    TAutoTrace u(big.get());
    TAutoTrace v(small.get());
    ExpectLevelsOfTheData(u, "two views, the first");
    ExpectLevelsOfTheData(v, "two views, the second");
    ExpectSumsOfRuns(u, RunsOver(u.Count()), "two views, the first");
    ExpectSumsOfRuns(v, RunsOver(v.Count()), "two views, the second");
}

TEST(AutoTrace, AStoredLevelIsTheOneTheDataKeep) {
    for (bool oneScale : {true, false}) {
        const char* what = oneScale ? "one scale factor" : "two scale factors";
        auto trace = oneScale ? SetTrace({{3000, 1000}}, Wavy) : SetTrace({{1500, 1000}, {1500, 250}}, Wavy);
        TAutoTrace t(trace.get());
        ASSERT_TRUE(t.IsAttached());
        ExpectSumsOfRuns(t, RunsOver(t.Count()), what); // the tables exist before the levels change
        // A level of a raw value the data hold already, one above every raw value held (deeper than
        // any point), one that the data cannot hold (kept at the bottom of the 16-bit scale), the top
        // of the scale, and a level between two raw values.
        for (auto [i, level] : std::vector<std::pair<int64_t, double>>{
                 {10, -12.5}, {11, -60.123}, {12, -70.0}, {1600, -0.0}, {1601, 0.0}, {2999, -35.0004}, {0, -1.0}}) {
            t.SetLevel(i, level);
            EXPECT_EQ(std::bit_cast<uint64_t>(t.Level(i)),
                      std::bit_cast<uint64_t>(trace->DataPts->GetValue(int32_t(i))))
                << what << ": point " << i;
        }
        ExpectLevelsOfTheData(t, what);
        ExpectSumsOfRuns(t, RunsOver(t.Count()), what);
        // Re-reading the data after they changed behind the view.
        trace->DataPts->SetValue(20, -3.0);
        t.Reload();
        EXPECT_EQ(t.Level(20), -3.0);
        ExpectLevelsOfTheData(t, what);
        ExpectSumsOfRuns(t, RunsOver(t.Count()), what);
    }
}
