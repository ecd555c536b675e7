// scripts/try-instrument as a new user runs it, unattended: the simulated reflectometer started,
// the program copied into a folder of its own with the simulated model's files, connected to it,
// one averaged measurement made and saved; the trace holds the fibre the simulator was given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "model/SorData.h"
#include "model/SorFile.h"
#include "sim/SimReflectometer.h"
#include "support/TestData.h"
#include "synth/FibreMatch.h"
#include "synth/SynthTrace.h"

namespace fs = std::filesystem;

namespace {

// Runs the script with the arguments (quoted for the shell); its exit code.
int TryInstrument(const std::string& args, const std::string& dir) {
    const std::string cmd = "QT_QPA_PLATFORM=offscreen '" VANTREL_SOURCE_DIR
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

} // namespace

TEST(TryInstrument, MeasuresTheSimulatedFibreInAFolderOfItsOwn) {
    const std::string dir = ScratchDir("try_instrument");
    const std::string bin = VANTREL_BUILD_DIR "/bin/";
    const auto shipped = fs::last_write_time(bin + "Vantrel.ini");
    ASSERT_EQ(TryInstrument("-- /AUTO", dir), 0) << ReadFileText(dir + "/out");
    CheckMeasured(dir + "/folder", SimTestFibre());
    EXPECT_EQ(fs::last_write_time(bin + "Vantrel.ini"), shipped) << "build/bin's settings stay as they are";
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
