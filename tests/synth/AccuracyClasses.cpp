#include "synth/AccuracyClasses.h"

#include <cmath>
#include <cstdio>

#include "model/SorData.h"
#include "synth/SynthTrace.h"

namespace {

// What measured traces show and the plain generator lacks: a receiver that rises at its edge
// rate, a top that outlasts the pulse by a fifth, point noise of 0.002 dB near and 0.02 dB at
// 100 km.
const char* const kMeasured = " rise=1 peakwidth=1.2 dbnoise=0.002,0.02";
// The thresholds of the generated classes unless a class gives its own.
const char* const kThresholds = " lt=0.1 rt=-65 et=5";

std::string Km(double km) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", km);
    return text;
}

// The reflectance of a reflection whose peak stands height dB above backscatter of coefficient
// bc, for a pulse of pulseNs.
double ReflectanceOfHeight(double height, double pulseNs, double bc) {
    return bc + 10 * std::log10((std::pow(10.0, height / 5) - 1) * pulseNs);
}

// The distance of point i of the trace a description makes (events placed within a point need
// the grid the spacing rounds to).
double PointKm(const std::string& description, double point) {
    TSorData trace;
    if (!BuildSynthTrace(description + " noise=none", trace)) return 0;
    const int32_t i = int32_t(std::floor(point));
    const double a = trace.PointToDistance(i), b = trace.PointToDistance(i + 1);
    return a + (point - i) * (b - a);
}

} // namespace

std::vector<TAccuracyClassTrace> AccuracyClassTraces() {
    std::vector<TAccuracyClassTrace> traces;
    auto add = [&traces](const std::string& name, const std::string& description, double placePoints = 0) {
        traces.push_back({name, description, placePoints});
    };

    // Field fibres at 2.5 us and 5.1 m points and at 500 ns and 2.55 m, to 118 km, with the loss
    // threshold their maker uses (0.02 dB): splices of 0.1 to 0.47 dB standing 10 to 150 times
    // above the point noise at their place, a gainer, weak reflective connectors.
    add("field-2500ns/reflective-end",
        std::string("pulse=2500 spacing=5.1 length=125 level=-8 noise=-52 front=-45 event=2.9,0.301 event=15.6,0.17 "
                    "event=24,0.12 event=35,0.45,-50 event=50,-0.12 event=62,0.14 event=85.7,0.465 "
                    "event=100,0.25,-55 end=118,-14 seed=101 lt=0.02 rt=-65 et=5") +
            kMeasured);
    add("field-2500ns/plain-end", std::string("pulse=2500 spacing=5.1 length=125 level=-6 noise=-50 front=-45 "
                                              "event=10,0.3 event=30,0.1 event=47,0.52,-48 event=70,0.2 "
                                              "event=95,0.35 end=118.3 seed=102 lt=0.02 rt=-65 et=5") +
                                      kMeasured);
    // A weak reflection 1 km before the end of a 118 km fibre, where the point noise is largest,
    // and a launch with no front reflection, whose backscatter builds up by 7 dB over its first
    // pulse, with a weak reflection a kilometre on.
    add("field-2500ns/reflection-before-end",
        std::string("pulse=2500 spacing=5.1 length=125 level=-20 noise=-52 front=-45 event=30,0.2 event=117,0.163,-60 "
                    "end=118,-14 seed=124 lt=0.02 rt=-65 et=5") +
            kMeasured);
    add("field-2500ns/launch-without-reflection",
        std::string("pulse=2500 spacing=5.1 length=60 level=-24.65 noise=-55 front=none buildup=1 "
                    "event=1.01,0.366,-57.6 event=20,0.2 end=45,-14 seed=123 lt=0.02 rt=-65 et=5") +
            kMeasured);
    add("field-500ns/mixed", std::string("pulse=500 spacing=2.55 length=60 level=-10 noise=-50 front=-45 "
                                         "event=5,0.14 event=15.6,0.17 event=22,-0.12 event=30,0.52,-45 "
                                         "event=41,0.1 end=52,-40 seed=103 lt=0.02 rt=-65 et=5") +
                                 kMeasured);

    // A splice less than a pulse before a reflective end, and fibre whose own backscatter wanders
    // by 0.015 dB from one 100 m to the next, with no event in it.
    add("field-500ns/splice-before-end",
        std::string("pulse=500 spacing=2.55 length=70 level=-10 noise=-50 front=-45 event=20,0.15 event=60.659,0.115 "
                    "end=60.7,-40 seed=122 lt=0.02 rt=-65 et=5") +
            kMeasured);
    add("field-500ns/backscatter-variation",
        std::string("pulse=500 spacing=2.55 length=70 level=-10 noise=-50 front=-45 end=60,-40 wander=0.015,0.1 "
                    "seed=150 lt=0.02 rt=-65 et=5") +
            kMeasured);

    // A reflective connector whose peak stands 5 dB high with a loss of 0.7 dB at 45 km of an
    // 80 km fibre, at 1 us and 4 m points, its top lasting 1, 1.5 and 2 pulses.
    const double connector = ReflectanceOfHeight(5, 1000, -81);
    for (const char* width : {"1", "1.5", "2"})
        add(std::string("wide-top/") + width + "-pulse",
            "pulse=1000 spacing=4 length=100 level=-10 noise=-52 front=-45 rise=1 dbnoise=0.002,0.02 peakwidth=" +
                std::string(width) + " event=45," + "0.7," + Km(connector) + " end=80,-14 seed=104" + kThresholds);

    // A splice 30 m behind a reflective connector: 5 pulse lengths at 30 ns, 1.5 at 100 ns.
    add("splice-behind-connector/30ns",
        std::string("pulse=30 spacing=0.5 length=12 level=-10 noise=-45 event=3,0.5,-45 event=3.03,0.3 "
                    "event=6,0.3,-50 event=6.03,0.5 end=9,-45 seed=105") +
            kMeasured + kThresholds);
    add("splice-behind-connector/100ns",
        std::string("pulse=100 spacing=1 length=30 level=-10 noise=-45 event=8,0.5,-45 event=8.03,0.3 "
                    "event=16,0.3,-50 event=16.03,0.5 end=24,-45 seed=106") +
            kMeasured + kThresholds);

    // A 0.3 dB splice 100 m behind a -50 dB connector at 100 ns.
    for (const char* spacing : {"1", "2"})
        add(std::string("close-pair/") + spacing + "m",
            std::string("pulse=100 spacing=") + spacing +
                " length=30 level=-10 noise=-48 event=10,0.3,-50 event=10.1,0.3 end=24,-14 seed=107" + kMeasured +
                kThresholds);

    // A splice close behind a reflection, resolved once the receiver has come back to the
    // backscatter: 33 and 80 pulse lengths behind a weak connector at 10 ns and 0.32 m points (the
    // field's loss threshold, point noise of 0.05 dB), 10 pulse lengths behind a -35 dB connector
    // at 100 ns and 5.08 m points, 3 pulse lengths behind a connector whose peak stands 5 dB high
    // at 100 ns and 1 m points.
    for (const char* behind : {"1.033", "1.08"})
        add(std::string("close-behind/10ns-") + behind,
            std::string("pulse=10 spacing=0.32 length=3 level=-10 noise=-40 front=-45 event=1,0.03,-56 event=") +
                behind + ",0.21 end=2,-30 seed=5 rise=1 peakwidth=1.2 dbnoise=0.05,0.05 lt=0.02 rt=-65 et=5");
    add("close-behind/100ns-5m",
        std::string("pulse=100 spacing=5.08 length=30 level=-10 noise=-48 event=8,0.5,-35 event=8.1,0.3 "
                    "event=16,0.5,-45 event=16.05,0.5,-45 end=24,-14 seed=116") +
            kMeasured + kThresholds);
    add("close-behind/50ns-1.27m",
        std::string("pulse=50 spacing=1.27 length=12 level=-10 noise=-48 event=4,0.5,-45 event=4.03,0.5,-45 "
                    "end=8,-14 seed=117") +
            kMeasured + kThresholds);
    add("close-behind/100ns-5dB-peak", std::string("pulse=100 spacing=1 length=30 level=-10 noise=-48 event=8,0.5,") +
                                           Km(ReflectanceOfHeight(5, 100, -81)) +
                                           " event=8.03,0.3 end=16,-14 seed=118" + kMeasured + kThresholds);

    // Splices of 0.3 dB with a weak reflection (-62 dB) every 4 km of a quiet 26 km fibre, at 1 and
    // 3 us and 5.08 m points.
    for (const char* pulse : {"1000", "3000"})
        add(std::string("weak-reflection-splices/") + pulse + "ns",
            std::string("pulse=") + pulse +
                " spacing=5.08 length=40 level=-10 noise=-55 event=4,0.3,-62 event=8,0.3,-62 event=12,0.3,-62 "
                "event=16,0.3,-62 event=20,0.3,-62 end=26,-14 seed=119" +
                kMeasured + kThresholds);

    // Gainers: a clean step of -0.5 dB at 1 us; steps of -0.3 dB 150 and 200 m behind a connector
    // at 50 ns on a quiet trace, with a reflectance threshold low enough to take their height.
    add("gainer/1000ns", std::string("pulse=1000 spacing=5.08 length=40 level=-10 noise=-55 event=10,-0.5 "
                                     "end=20,-14 seed=120") +
                             kMeasured + kThresholds);
    add("gainer/50ns", "pulse=50 spacing=1.27 length=12 level=-10 noise=-55 event=2,0.5,-45 event=2.15,-0.3 "
                       "event=5,0.5,-45 event=5.2,-0.3 end=8,-14 seed=121 rise=1 peakwidth=1.2 lt=0.1 rt=-80 et=5");

    // Splices at and just above the loss threshold.
    add("threshold-splices/lt-0.1",
        std::string("pulse=300 spacing=2 length=60 level=-10 noise=-50 event=8,0.13 event=16,0.15 event=24,0.2 "
                    "event=32,0.22 event=40,0.25 end=50,-40 seed=108") +
            kMeasured + kThresholds);
    add("threshold-splices/lt-0.05",
        std::string("pulse=100 spacing=1 length=30 level=-10 noise=-48 event=4,0.07 event=8,0.08 event=12,0.1 "
                    "event=16,0.065 end=22,-40 seed=109 lt=0.05 rt=-65 et=5") +
            kMeasured);

    // A pulse shorter than a point: 100 ns at 20 m points, 30 ns at 10 m. The receiver's bandwidth
    // holds each top for 2.5 pulses, so that a point sees it (as on measured traces).
    add("pulse-below-point/100ns-20m",
        std::string("pulse=100 spacing=20 length=60 level=-10 noise=-50 event=10,0.5,-45 event=20,0.3 "
                    "event=30,0.5 end=40,-14 seed=110") +
            kMeasured + " peakwidth=2.5" + kThresholds);
    add("pulse-below-point/30ns-10m",
        std::string("pulse=30 spacing=10 length=30 level=-10 noise=-48 event=5,0.5,-45 event=10,0.3 end=20,-14 "
                    "seed=111") +
            kMeasured + " peakwidth=2.5" + kThresholds);

    // A 2 km fibre with a -45 dB connector at 1.2 km, measured at the 160 and 240 km ranges (1 us,
    // 20 m points).
    add("short-fibre/160km", std::string("pulse=1000 spacing=20 length=160 level=-10 noise=-45 event=1.2,0.5,-45 "
                                         "end=2,-14 seed=112") +
                                 kMeasured + kThresholds);
    add("short-fibre/240km", std::string("pulse=1000 spacing=20 length=240 level=-10 noise=-45 event=1.2,0.5,-45 "
                                         "end=2 seed=113") +
                                 kMeasured + kThresholds);

    // Events at a tenth to nine tenths of a point past a point, and a non-reflective end 0.7
    // points past one: each must be placed within a point of where it is.
    struct TGrid {
        const char* Name;
        const char* Setting;
        double Spacing; // m
    };
    for (const TGrid& g : {TGrid{"100ns-2m", "pulse=100 spacing=2 length=24", 2.0},
                           TGrid{"300ns-5m", "pulse=300 spacing=5 length=40", 5.0}}) {
        const std::string setting = g.Setting;
        const double per = 1000 / g.Spacing; // points per km
        std::string d = setting + " level=-10 noise=-50 seed=114";
        const double fractions[] = {0.1, 0.4, 0.6, 0.9};
        const char* const kinds[] = {",0.5", ",0.4,-45", ",0.3", ",0.6,-50"};
        for (int k = 0; k < 4; ++k)
            d += " event=" + Km(PointKm(setting, std::round((3 + 4 * k) * per) + fractions[k])) + kinds[k];
        d += " end=" + Km(PointKm(setting, std::round(19 * per) + 0.7));
        add(std::string("subpoint/") + g.Name, d + kMeasured + kThresholds, 1.0);
    }
    return traces;
}
