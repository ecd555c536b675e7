// The synthetic trace generator: its description, the blocks it fills, the shapes it draws, its
// noise, and the tool that writes a trace to a file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "model/SorAxes.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "model/SorSave.h"
#include "support/TestData.h"
#include "synth/SynthTrace.h"

namespace {

TSynthDescription Describe(const std::string& text) {
    TSynthDescription d;
    std::string error;
    EXPECT_TRUE(ParseSynthDescription(text, d, &error)) << error;
    return d;
}

double PeakHeight(double reflectance, double pulseNs, double bc) {
    return 5 * std::log10(std::pow(10.0, (reflectance - bc) * 0.1) / pulseNs + 1);
}

int32_t PointAt(const TSorData& t, double km) { return int32_t(t.DistanceToPoint(km)); }

} // namespace

TEST(SynthTrace, Description) {
    TSynthDescription d = Describe(
        "# a link with two events\n"
        "wavelength=1310 index=1.4677 bc=-79.5\n"
        "pulse=300 spacing=1 length=20   # first segment\n"
        "segment=3000,4,5000\n"
        "att=0.34 level=-8 front=none saturation=1.5\n"
        "event=5,0.2 event=9.5,0.4,-48,0.36 end=16,-14\n"
        "noise=-32 seed=9 storednoise=0 edge=3000 bandwidth=0 minlevel=-40 lead=12 smoothed=1 omid=OM7");
    EXPECT_EQ(d.Wavelength, 1310);
    EXPECT_EQ(d.GroupIndex, 1.4677);
    ASSERT_EQ(d.Segments.size(), 2u);
    EXPECT_EQ(d.Segments[0].PulseNs, 300);
    EXPECT_EQ(d.Segments[0].Points, 20000);
    EXPECT_EQ(d.Segments[1].Points, 5000);
    EXPECT_TRUE(std::isnan(d.FrontReflectance));
    ASSERT_EQ(d.Events.size(), 2u);
    EXPECT_TRUE(std::isnan(d.Events[0].Reflectance));
    EXPECT_EQ(d.Events[1].Reflectance, -48);
    EXPECT_EQ(d.Events[1].AttenuationAfter, 0.36);
    EXPECT_EQ(d.EndKm, 16);
    EXPECT_EQ(d.EndReflectance, -14);
    EXPECT_EQ(d.Seed, 9u);
    EXPECT_FALSE(d.StoreNoiseFloor);
    EXPECT_EQ(d.Bandwidth, 0);
    EXPECT_EQ(d.LeadPoints, 12);
    EXPECT_TRUE(d.Smoothed);
    EXPECT_EQ(d.ModuleId, "OM7");
    EXPECT_FALSE(Describe("noise=none").Noise);

    for (const char* bad : {"colour=red", "pulse=abc", "event=5", "event=1,2,3,4,5", "segment=100,1", "points=0",
                            "wavelength=1550.5", "points=99999999", "end=", "=5", "length", "recovery=20",
                            "recovery=a,b", "uo=x", "lt=-", "dbnoise=0.002", "dbnoise=a,b", "peakwidth=x"}) {
        TSynthDescription x;
        std::string error;
        EXPECT_FALSE(ParseSynthDescription(bad, x, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    TSorData trace;
    std::string error;
    EXPECT_FALSE(BuildSynthTrace(Describe("pulse=0"), trace, &error));
    EXPECT_FALSE(BuildSynthTrace(Describe("index=0"), trace, &error));
    EXPECT_FALSE(BuildSynthTrace(Describe("spacing=-1"), trace, &error));
    EXPECT_FALSE(BuildSynthTrace(Describe("recovery=-5,20"), trace, &error));
    for (const char* bad : {"peakwidth=0.5", "peakwidth=11", "dbnoise=0,0.02", "dbnoise=0.002,-1", "dbnoise=2,2"})
        EXPECT_FALSE(BuildSynthTrace(Describe(bad), trace, &error)) << bad;
}

// A launch lead and the thresholds are stored where the analysis reads them; the data stay those
// of the fibre counted from the front panel.
TEST(SynthTrace, UserOffsetAndThresholds) {
    TSorData plain, lead;
    ASSERT_TRUE(BuildSynthTrace("length=5 event=2,0.5", plain));
    ASSERT_TRUE(BuildSynthTrace("length=5 event=2,0.5 uo=0.15 lt=0.1 rt=-65 et=4.5", lead));
    EXPECT_NEAR(lead.TimeToDistance(lead.GenParams->UO), 0.15, 1e-5);
    EXPECT_EQ(lead.FxdParams->LT, 100);
    EXPECT_EQ(lead.FxdParams->RT, 65000);
    EXPECT_EQ(lead.FxdParams->ET, 4500);
    EXPECT_EQ(plain.FxdParams->LT, TSorBlockFixedParameters().LT); // none given: the default
    for (int32_t i : {0, 1000, 4000, 9000}) EXPECT_EQ(lead.GetLevel(i), plain.GetLevel(i)) << i;
    EXPECT_NEAR(lead.PointToDistance(4000), plain.PointToDistance(4000) - 0.15, 1e-5);
}

// The receiver's two-rate recovery after a reflection: the fast edge, then a slow tail of the
// part that lies the tail's depth below the peak.
TEST(SynthTrace, ReceiverRecoveryTail) {
    const std::string base = "length=10 noise=none front=none level=-20 edge=5000 end=5,-20";
    TSynthDescription fast = Describe(base), slow = Describe(base + " recovery=20,15");
    const double pulseKm = TimeToDistance(ScaleByFive(100), 1.4682);
    const double peak = SynthLevelAt(fast, 5 + pulseKm / 2);
    // 100 m after the pulse the fast edge alone has fallen 500 dB; the tail lies 15 dB below the
    // peak less 20 dB/km x 0.1 km.
    EXPECT_LT(SynthLevelAt(fast, 5 + pulseKm + 0.1), peak - 100);
    EXPECT_NEAR(SynthLevelAt(slow, 5 + pulseKm + 0.1), peak - 15 - 2, 0.01);
    EXPECT_NEAR(SynthLevelAt(slow, 5 + pulseKm + 0.2), peak - 15 - 4, 0.01);
}

TEST(SynthTrace, BlocksAsTheAnalysisReadsThem) {
    TSynthDescription d = Describe("wavelength=1625 index=1.4690 bc=-82 pulse=300 spacing=1 points=30000 "
                                   "segment=1000,2,5000 noise=-33 edge=4000 omid=OMX lead=7");
    TSorData t;
    ASSERT_TRUE(BuildSynthTrace(d, t));
    EXPECT_EQ(t.Revision, 200);
    EXPECT_EQ(t.GenParams->NW, 1625);
    EXPECT_STREQ(t.SupParams->OMID.c_str(), "OMX");
    const TSorBlockFixedParameters& f = *t.FxdParams;
    EXPECT_EQ(f.GI, 146900);
    EXPECT_EQ(f.BC, 820);
    EXPECT_EQ(f.AW, 16250);
    ASSERT_EQ(f.TPW, 2);
    EXPECT_EQ(f.PWU[0], 300);
    EXPECT_EQ(f.PWU[1], 1000);
    EXPECT_EQ(f.NPPW[0], 30007);
    EXPECT_EQ(f.NPPW[1], 5000);
    EXPECT_NEAR(f.GetSampleDistance(), 0.001, 1e-7);
    EXPECT_NEAR(f.TimeToDistance(f.GetSampleTime(1)), 0.002, 1e-7);
    EXPECT_EQ(t.DataPts->TNDP, 35007);
    EXPECT_NEAR(f.GetNF(), -33, 1e-9);
    // Seven points before distance 0.
    EXPECT_NEAR(t.PointToDistance(7), 0, 1e-6);
    const TSorBlockQZVParameters& q = *t.QZVParams;
    EXPECT_NEAR(q.GetNoiseFloor(), -33, 1e-9);
    EXPECT_NEAR(q.GetMinLevel(), -35.4, 1e-9);
    EXPECT_EQ(q.MM[0].BWU1, 4000);
    EXPECT_EQ(q.MM[0].BWU2, 0);
    EXPECT_FALSE(q.IsFiltered());

    TSorData unstored;
    ASSERT_TRUE(BuildSynthTrace(Describe("length=2 storednoise=0 bandwidth=0"), unstored));
    EXPECT_NEAR(unstored.QZVParams->GetNoiseFloor(), 2.4, 1e-9);
    EXPECT_EQ(unstored.QZVParams->MM[0].BWU1, 0);
}

TEST(SynthTrace, Shapes) {
    TSynthDescription d = Describe("length=12 noise=none att=0.2 level=-12 front=-45 "
                                   "event=3,0.5 event=6,0.1,-40 end=9,-20");
    TSorData t;
    ASSERT_TRUE(BuildSynthTrace(d, t));
    const double pulseKm = TimeToDistance(ScaleByFive(100), 1.4682);
    // Levels follow the model up to the quantisation of the data points.
    for (double km : {0.5, 2.0, 2.999, 3.0 + 0.5 * pulseKm, 4.0, 5.5, 8.5, 10.0}) {
        double model = SynthLevelAt(d, km);
        if (!std::isfinite(model)) continue;
        EXPECT_NEAR(t.GetLevel(PointAt(t, km)), SynthLevelAt(d, t.PointToDistance(PointAt(t, km))), 0.0006) << km;
    }
    // Fibre: 0.2 dB/km; the loss: 0.5 dB more across the event.
    EXPECT_NEAR(t.GetLevel(PointAt(t, 1.0)) - t.GetLevel(PointAt(t, 2.0)), 0.2, 0.002);
    EXPECT_NEAR(t.GetLevel(PointAt(t, 2.9)) - t.GetLevel(PointAt(t, 3.1)), 0.5 + 0.04, 0.002);
    // Reflections stand their peak height above the backscatter before them.
    const double before = t.GetLevel(PointAt(t, 5.999));
    const double peak = t.GetLevel(PointAt(t, 6.0 + 0.5 * pulseKm));
    EXPECT_NEAR(peak - before, PeakHeight(-40, 100, -81), 0.01);
    EXPECT_NEAR(t.GetLevel(PointAt(t, 0.5 * pulseKm)) - (-12), PeakHeight(-45, 100, -81), 0.01);
    // After the end and its reflection only the bottom of the scale is left.
    EXPECT_NEAR(t.GetLevel(PointAt(t, 9.2)), t.QZVParams->GetMinLevel(), 0.001);

    // A saturated launch holds 0 dB for its pulses, then the receiver shows nothing for one.
    TSorData sat;
    ASSERT_TRUE(BuildSynthTrace(Describe("length=2 noise=none saturation=3"), sat));
    EXPECT_EQ(sat.GetLevel(PointAt(sat, 2.9 * pulseKm)), 0);
    EXPECT_LT(sat.GetLevel(PointAt(sat, 3.9 * pulseKm)), -30);
    EXPECT_NEAR(sat.GetLevel(PointAt(sat, 5 * pulseKm)), -10 - 0.19 * 5 * pulseKm, 0.002);
}

// A receiver of the edge rate's bandwidth rises to a reflection as it falls from it; the top of
// its range clips the trace and holds it there while the response lies above it.
TEST(SynthTrace, ReceiverRiseAndTopOfRange) {
    const std::string base = "length=10 noise=none front=none level=-20 edge=5000 end=5,-20";
    const double pulseKm = TimeToDistance(ScaleByFive(100), 1.4682);
    TSynthDescription at = Describe(base), rising = Describe(base + " rise=1");
    const double top = SynthLevelAt(at, 5 + pulseKm / 2);
    // 1 m into the reflection the receiver has reached 1 - 10^-1 of its power.
    EXPECT_NEAR(SynthLevelAt(rising, 5.001), 5 * std::log10(0.9 * std::pow(10.0, top / 5)), 0.01);
    EXPECT_NEAR(SynthLevelAt(rising, 5 + 0.999 * pulseKm), top, 0.001);
    EXPECT_NEAR(SynthReflectionPeak(rising, 5), top, 0.001);

    TSorData t;
    ASSERT_TRUE(BuildSynthTrace(Describe(base + " rise=1 top=-8"), t));
    ASSERT_GT(top, -8 + 5);
    int held = 0;
    for (int32_t i = PointAt(t, 4.99); i < PointAt(t, 5.1); ++i) {
        EXPECT_LE(t.GetLevel(i), -8);
        held += t.GetLevel(i) == -8;
    }
    // Held for the pulse and the time the fall takes from the peak down to the top, less the rise.
    const double spacing = 0.0005;
    const double expected = pulseKm + (top + 8) / 5000;
    EXPECT_NEAR(held * spacing, expected, 3 * spacing);
    EXPECT_FALSE(BuildSynthTrace(Describe(base + " top=1"), t));
}

// The text of a description reads back to the same description.
TEST(SynthTrace, DescriptionText) {
    TSynthDescription d = Describe("wavelength=1310 pulse=300 spacing=0.7 points=1234 segment=1000,2,50 att=0.34 "
                                   "level=-8.25 front=none saturation=1.5 event=5,0.2 event=9.5,0.4,-48,0.36 "
                                   "end=16,-14 noise=-32.5 seed=9 storednoise=0 edge=3000 recovery=20,15 top=-2 "
                                   "rise=1 bandwidth=0 minlevel=-40 lead=12 uo=0.1 lt=0.05 rt=-65 et=3 smoothed=1 "
                                   "omid=OM7 peakwidth=1.5 dbnoise=0.002,0.02 integrate=1");
    TSynthDescription back;
    std::string error;
    ASSERT_TRUE(ParseSynthDescription(FormatSynthDescription(d), back, &error)) << error;
    EXPECT_EQ(FormatSynthDescription(back), FormatSynthDescription(d));
    TSorData a, b;
    ASSERT_TRUE(BuildSynthTrace(d, a));
    ASSERT_TRUE(BuildSynthTrace(back, b));
    ASSERT_EQ(a.DataPts->TNDP, b.DataPts->TNDP);
    for (int32_t i = 0; i < a.DataPts->TNDP; ++i) ASSERT_EQ(a.GetLevel(i), b.GetLevel(i)) << i;
}

TEST(SynthTrace, NoiseInLinearPower) {
    TSynthDescription d = Describe("length=10 end=2 noise=-30 seed=11");
    TSorData a, b, c;
    ASSERT_TRUE(BuildSynthTrace(d, a));
    ASSERT_TRUE(BuildSynthTrace(d, b));
    d.Seed = 12;
    ASSERT_TRUE(BuildSynthTrace(d, c));
    // After the end: Gaussian noise of one unit of the vendor's linear scale (rms noise level
    // 2.4 dB under the floor).
    double s = 0, s2 = 0;
    int n = 0, same = 0, differ = 0;
    for (int32_t i = PointAt(a, 3); i < PointAt(a, 9); ++i) {
        double v = a.GetLinearLevel(i);
        s += v;
        s2 += v * v;
        ++n;
        same += a.GetLevel(i) == b.GetLevel(i);
        differ += a.GetLevel(i) != c.GetLevel(i);
    }
    const double mean = s / n, sd = std::sqrt(s2 / n - mean * mean);
    EXPECT_NEAR(mean, 0, 0.03);
    EXPECT_NEAR(sd, 1.0, 0.05);
    EXPECT_EQ(same, n);
    EXPECT_GT(differ, n / 2);
}

TEST(SynthTrace, WrittenAndReadBack) {
    TSorData t;
    ASSERT_TRUE(BuildSynthTrace(Describe("length=5 event=2,0.3,-50 end=4,-30 seed=3"), t));
    const std::string path = ScratchDir("synth") + "/trace.sor";
    ASSERT_TRUE(WriteSorFile(t, path.c_str()));
    TSorData back;
    TSorFile f(path.c_str(), "rb");
    back.Read(&f);
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(back.DataPts->TNDP, t.DataPts->TNDP);
    for (int32_t i = 0; i < t.DataPts->TNDP; i += 97) EXPECT_EQ(back.GetLevel(i), t.GetLevel(i)) << i;
    EXPECT_EQ(back.FxdParams->DS[0], t.FxdParams->DS[0]);
    EXPECT_EQ(back.QZVParams->SNL, t.QZVParams->SNL);
    EXPECT_EQ(back.QZVParams->MAX, t.QZVParams->MAX);
    EXPECT_EQ(back.QZVParams->MM[0].BWU1, t.QZVParams->MM[0].BWU1);
    EXPECT_EQ(back.GenParams->NW, 1550);
}

TEST(SynthTrace, Tool) {
    char self[4096] = {};
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(len, 0);
    std::string dir(self, size_t(len));
    dir.erase(dir.rfind('/'));
    const std::string tool = dir + "/sorsynth";
    const std::string scratch = ScratchDir("sorsynth");
    ASSERT_TRUE(
        WriteFileBytes(scratch + "/link.txt", {'l', 'e', 'n', 'g', 't', 'h', '=', '3', '\n', '#', ' ', 'x', '\n',
                                               'e', 'v', 'e', 'n', 't', '=', '1', ',', '0',  '.', '2', '\n'}));
    const std::string out = scratch + "/out.sor";
    ASSERT_EQ(std::system((tool + " -f " + scratch + "/link.txt end=2.5 seed=4 " + out).c_str()), 0);
    TSorData t;
    TSorFile f(out.c_str(), "rb");
    t.Read(&f);
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(t.DataPts->TNDP, 6000);

    // A bad description writes nothing.
    const std::string bad = scratch + "/bad.sor";
    EXPECT_NE(std::system((tool + " pulse=0 " + bad + " 2>/dev/null").c_str()), 0);
    EXPECT_TRUE(ReadFileBytes(bad).empty());
    EXPECT_NE(std::system((tool + " -f " + scratch + "/missing.txt " + bad + " 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((tool + " 2>/dev/null").c_str()), 0);
}

// A receiver tail holds a reflection's top for more than the pulse: the top lasts peakwidth pulse
// lengths at the same height, then falls at the edge rate; the backscatter's step still spreads
// over one pulse.
TEST(SynthTrace, ReflectionTopOutlastsThePulse) {
    const std::string base = "length=10 noise=none front=none level=-20 edge=5000 event=5,0.5,-40 end=8";
    const double pulseKm = TimeToDistance(ScaleByFive(100), 1.4682);
    const TSynthDescription plain = Describe(base), wide = Describe(base + " peakwidth=1.8");
    const double top = SynthLevelAt(plain, 5 + 0.5 * pulseKm);
    EXPECT_NEAR(SynthLevelAt(wide, 5 + 0.5 * pulseKm), top, 1e-9);
    EXPECT_NEAR(SynthLevelAt(wide, 5 + 1.7 * pulseKm), top, 0.01); // the top, over the backscatter after the loss
    EXPECT_LT(SynthLevelAt(plain, 5 + 1.7 * pulseKm), top - 5);
    EXPECT_NEAR(SynthReflectionPeak(wide, 5), SynthLevelAt(wide, 5 + 1.799 * pulseKm), 1e-6);
    // Past the top the backscatter after the loss, as without the tail.
    EXPECT_NEAR(SynthLevelAt(wide, 5 + 3 * pulseKm), SynthLevelAt(plain, 5 + 3 * pulseKm), 1e-6);
}

// With integrate=1 each point holds the mean power over its sample, as a measured point does: a
// reflection of a pulse much shorter than a point lands in the points around it with all its light
// (its top over the pulse and the receiver's fall), where points taken at their instants miss it;
// the backscatter stays as it was.
TEST(SynthTrace, PointsHoldTheMeanOfTheirSample) {
    // A 10 ns reflection (1 m) that starts 10.5 m past a point of a 20 m spacing.
    const std::string base = "pulse=10 spacing=20 length=10 noise=none front=none level=-20 att=0.2 "
                             "edge=5000 event=5.0105,0.3,-40 end=8";
    TSorData instants, means;
    ASSERT_TRUE(BuildSynthTrace(base, instants));
    ASSERT_TRUE(BuildSynthTrace(base + " integrate=1", means));
    // The same fibre with a splice in place of the connector: the backscatter the light stands on.
    const TSynthDescription splice = Describe("pulse=10 spacing=20 length=10 noise=none front=none level=-20 att=0.2 "
                                              "edge=5000 event=5.0105,0.3 end=8");
    const double spacingKm = 0.02, pulseKm = TimeToDistance(ScaleByFive(10), 1.4682);
    // The light of the reflection over the backscatter, in km of backscatter: its top over the
    // pulse and its fall at the edge rate (an e-fold in 5 / (edge ln 10) km).
    const double height = PeakHeight(-40, 10, -81);
    const double light = (std::pow(10.0, height / 5) - 1) * (pulseKm + 5 / (5000 * std::log(10.0)));
    auto seen = [&](const TSorData& t) {
        double sum = 0;
        for (int32_t i = PointAt(t, 4.9); i < PointAt(t, 5.1); ++i) {
            const double backscatter = SynthLevelAt(splice, t.PointToDistance(i));
            sum += (std::pow(10.0, (t.GetLevel(i) - backscatter) / 5) - 1) * spacingKm;
        }
        return sum;
    };
    EXPECT_NEAR(seen(means), light, 0.1 * light);
    EXPECT_LT(seen(instants), 0.02 * light) << "points at their instants miss the reflection";
    for (double km : {2.0, 4.0, 6.0})
        EXPECT_NEAR(means.GetLevel(PointAt(means, km)), instants.GetLevel(PointAt(instants, km)), 0.002) << km;
}

// Point noise in dB grows geometrically along the fibre, from its value at 0 km to its value at
// 100 km, whatever the level; it leaves the linear noise of the seed as it was, and the levels are
// stored to 0.001 dB.
TEST(SynthTrace, PointNoiseGrowsAlongTheFibre) {
    const std::string base = "pulse=1000 spacing=5 length=110 noise=-62 level=-2 att=0.1 front=none seed=5";
    TSorData quiet, noisy;
    ASSERT_TRUE(BuildSynthTrace(base, quiet));
    ASSERT_TRUE(BuildSynthTrace(base + " dbnoise=0.002,0.02", noisy));
    // The standard deviation of the difference from the quiet trace over a kilometre.
    auto sd = [&](double km) {
        double s = 0, s2 = 0;
        int n = 0;
        for (int32_t i = PointAt(noisy, km); i < PointAt(noisy, km + 1); ++i, ++n) {
            const double e = noisy.GetLevel(i) - quiet.GetLevel(i);
            s += e;
            s2 += e * e;
        }
        return std::sqrt(s2 / n - (s / n) * (s / n));
    };
    // The linear noise of 62 dB down adds under 0.001 dB near; the quantisation 0.0003 dB rms.
    EXPECT_NEAR(sd(2), 0.002 * std::pow(10.0, 0.025), 0.0004);
    EXPECT_NEAR(sd(50), 0.002 * std::pow(10.0, 0.505), 0.001);
    EXPECT_NEAR(sd(100), 0.02 * std::pow(10.0, 0.005), 0.002);
    for (int32_t i = 0; i < noisy.GetPointCount(); i += 997) {
        const double steps = noisy.GetLevel(i) * 1000;
        ASSERT_NEAR(steps, std::round(steps), 1e-6) << i;
    }
    // The same seed without point noise gives the same trace as before it existed.
    TSorData again;
    ASSERT_TRUE(BuildSynthTrace(base + " dbnoise=0,0", again));
    for (int32_t i = 0; i < quiet.GetPointCount(); i += 101) ASSERT_EQ(again.GetLevel(i), quiet.GetLevel(i)) << i;
}

// Without a front reflection the backscatter builds up over the first pulse as the pulse enters
// the fibre; the fibre's own backscatter variation wanders about its line by the deviation given,
// changes nothing else and is the same for the same seed.
TEST(SynthTrace, BuildUpAndBackscatterVariation) {
    const std::string base = "pulse=2500 spacing=5.1 length=20 noise=none level=-24.5 att=0.2 front=none seed=7";
    const double pulseKm = TimeToDistance(ScaleByFive(2500), 1.4682);
    TSorData flat, built;
    ASSERT_TRUE(BuildSynthTrace(base, flat));
    ASSERT_TRUE(BuildSynthTrace(base + " buildup=1", built));
    EXPECT_NEAR(built.GetLevel(PointAt(built, 0.1 * pulseKm)), flat.GetLevel(PointAt(flat, 0.1 * pulseKm)) - 5, 0.01);
    EXPECT_NEAR(built.GetLevel(PointAt(built, 0.5 * pulseKm)), flat.GetLevel(PointAt(flat, 0.5 * pulseKm)) - 1.5, 0.01);
    for (double km : {1.05 * pulseKm, 5.0})
        EXPECT_EQ(built.GetLevel(PointAt(built, km)), flat.GetLevel(PointAt(flat, km)));

    TSorData varied, again;
    ASSERT_TRUE(BuildSynthTrace(base + " wander=0.01,0.2", varied));
    ASSERT_TRUE(BuildSynthTrace(base + " wander=0.01,0.2", again));
    double s2 = 0, most = 0;
    int n = 0;
    for (int32_t i = PointAt(varied, 1); i < PointAt(varied, 19); ++i, ++n) {
        const double e = varied.GetLevel(i) - flat.GetLevel(i);
        s2 += e * e;
        most = std::max(most, std::fabs(e));
        ASSERT_EQ(varied.GetLevel(i), again.GetLevel(i)) << i;
    }
    // 90 values a cosine apart: about the deviation, and nowhere a jump of a point's width.
    EXPECT_NEAR(std::sqrt(s2 / n), 0.01 * std::sqrt(0.75), 0.004);
    EXPECT_GT(most, 0.015);
    for (int32_t i = PointAt(varied, 1); i < PointAt(varied, 19); ++i)
        ASSERT_LT(std::fabs((varied.GetLevel(i + 1) - flat.GetLevel(i + 1)) - (varied.GetLevel(i) - flat.GetLevel(i))),
                  0.003)
            << i;
    std::string error;
    TSynthDescription d;
    EXPECT_FALSE(ParseSynthDescription("wander=0.01", d, &error));
    ASSERT_TRUE(ParseSynthDescription("wander=2,0.2", d, &error));
    EXPECT_FALSE(CheckSynthDescription(d, &error));
}
