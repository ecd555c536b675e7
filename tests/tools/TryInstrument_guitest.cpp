// scripts/try-instrument as a new user runs it, unattended: the simulated reflectometer started,
// the program copied into a folder of its own with the simulated model's files, connected to it,
// one averaged measurement made and saved; the trace holds the fibre the simulator was given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "model/Ini.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "model/SorKeyEvents.h"
#include "sim/SimReflectometer.h"
#include "support/TestData.h"
#include "synth/FibreMatch.h"
#include "synth/SynthTrace.h"

namespace fs = std::filesystem;

namespace {

// Runs the script with the arguments (quoted for the shell), environment settings before it;
// its exit code.
int TryInstrument(const std::string& args, const std::string& dir, const std::string& env = "") {
    const std::string cmd = env +
                            " QT_QPA_PLATFORM=offscreen '" VANTREL_SOURCE_DIR
                            "/scripts/try-instrument' --build '" VANTREL_BUILD_DIR "' --folder '" +
                            dir + "/folder' " + args + " >'" + dir + "/out' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CheckMeasured(const std::string& folder, const TSynthDescription& fibre) {
    ASSERT_TRUE(fs::exists(folder + "/meas.sor"));
    TSorData trace;
    TSorFile f((folder + "/meas.sor").c_str(), "rb");
    trace.Read(&f);
    ASSERT_GT(trace.GetPointCount(), 1000);
    // The laser file's set-up: 100 ns, drawn by the instrument as 2 time steps of 49.75 ns.
    const TFibreMatch m = MatchFibre(trace, fibre, 99.5);
    EXPECT_EQ(m.Failures(), "") << m.Text();
}

// The key event of a measured trace nearest to km, or null when none lies within 0.1 km.
const TSorBlockKeyEvents1E* EventNear(const TSorData& trace, double km) {
    const TSorBlockKeyEvents1E* best = nullptr;
    double distance = 0.1;
    for (int i = 0; i < trace.KeyEvents->Events->GetCount(); ++i) {
        const TSorBlockKeyEvents1E* e = trace.KeyEvents->Events->GetItem(i);
        const double d = std::abs(trace.TimeToDistance(e->EPT) - km);
        if (d <= distance) {
            best = e;
            distance = d;
        }
    }
    return best;
}

// The events a run in the folder as shipped stores: the test fibre's splice, connector and end,
// found by the analysis of the end of the run.
void CheckTestFibreEvents(const std::string& folder) {
    TSorData trace;
    TSorFile f((folder + "/meas.sor").c_str(), "rb");
    trace.Read(&f);
    for (const TSynthEvent& want : SimTestFibre().Events) {
        const TSorBlockKeyEvents1E* e = EventNear(trace, want.Km);
        ASSERT_NE(e, nullptr) << "no event at " << want.Km << " km";
        EXPECT_NEAR(e->GetLoss(), want.Loss, 0.1) << want.Km << " km";
        EXPECT_EQ(e->EC.c_str()[0] != '0', !std::isnan(want.Reflectance)) << want.Km << " km: " << e->EC.c_str();
    }
    const TSorBlockKeyEvents1E* end = EventNear(trace, SimTestFibre().EndKm);
    ASSERT_NE(end, nullptr) << "no fibre end";
    EXPECT_TRUE(end->IsEndEvent()) << end->EC.c_str();
    // The preferences as shipped, the instrument on: distances in km.
    const std::string prefs = ReadFileText(folder + "/ref_user.ini");
    EXPECT_NE(prefs.find("DistanceUnit=km"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("CheckDevice=1"), std::string::npos) << prefs;
}

} // namespace

TEST(TryInstrument, MeasuresTheSimulatedFibreInAFolderOfItsOwn) {
    const std::string dir = ScratchDir("try_instrument");
    const std::string bin = VANTREL_BUILD_DIR "/bin/";
    const auto shipped = fs::last_write_time(bin + "Vantrel.ini");
    ASSERT_EQ(TryInstrument("-- /AUTO", dir), 0) << ReadFileText(dir + "/out");
    CheckMeasured(dir + "/folder", SimTestFibre());
    CheckTestFibreEvents(dir + "/folder");
    EXPECT_EQ(fs::last_write_time(bin + "Vantrel.ini"), shipped) << "build/bin's settings stay as they are";
    // The port dialog shows the address and port the link uses.
    TIni ini((dir + "/folder/Vantrel.ini").c_str());
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_STREQ(ini.ReadString("hardware", "port_type", ""), "tcp");
    EXPECT_STREQ(ini.ReadString("hardware", "port_name", ""), "127.0.0.1");
    EXPECT_STREQ(ini.ReadString("hardware", "tcp_ip", ""), "127.0.0.1");
    const std::string port = ini.ReadString("hardware", "port_speed", "");
    EXPECT_FALSE(port.empty());
    EXPECT_EQ(std::string(ini.ReadString("hardware", "tcp_port", "")), port);
    EXPECT_FALSE(fs::exists(bin + "meas.sor"));

    // Again, on a fibre of the user's: the set-up the folder keeps, the new fibre measured.
    TSynthDescription fibre;
    std::string error;
    const std::string text = "att=0.3 level=-13 event=3,0.4 event=9,0.6,-50 end=15,-20";
    ASSERT_TRUE(ParseSynthDescription(text, fibre, &error)) << error;
    fs::remove(dir + "/folder/meas.sor");
    ASSERT_EQ(TryInstrument("--fibre '" + text + "' -- /AUTO", dir), 0) << ReadFileText(dir + "/out");
    CheckMeasured(dir + "/folder", fibre);
}

TEST(TryInstrument, ReadsThePortOnlyOnceTheSimulatorNamedIt) {
    // An earlier run's output names a port nobody listens on, and the new simulator's output file
    // is created late: the run still reaches the new simulator.
    const std::string dir = ScratchDir("try_instrument_late");
    fs::create_directories(dir + "/folder");
    ASSERT_TRUE(WriteFileText(dir + "/folder/instsim.out", "instsim: listening on 127.0.0.1:1\n"));
    ASSERT_EQ(TryInstrument("-- /AUTO", dir, "LD_PRELOAD='" VANTREL_SLOW_CREATE "'"), 0) << ReadFileText(dir + "/out");
    EXPECT_TRUE(fs::exists(dir + "/folder/meas.sor"));
}
