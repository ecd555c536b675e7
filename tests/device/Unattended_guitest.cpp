// The unattended run ("/AUTO") of the program as its entry builds it, against instruments that
// fail the ways a link shows (dead, lying, dropped, noise after the wake-up), without the
// analysis library, and in a folder that takes no file: every run ends by itself with its exit
// status, no modal window opens, and the files of the last good run stay as they were. The
// built program itself, copied into such a folder, ends the same way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/Program.h"
#include "app/sd_Main.h"
#include "model/Ini.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "sim/Rfc2217Server.h"
#include "sim/SimReflectometer.h"
#include "sim/SimTcpServer.h"
#include "support/TestData.h"
#include "tests/device/DeviceFixture.h"
#include "tests/device/NoisyInstrument.h"
#include "tests/device/StalledLink.h"
#include "tests/links/StallingPeer.h"
#include "tests/host/SaveFault.h"

namespace {

// What one unattended run left behind.
struct TRun {
    int status = -1;
    bool endedByItself = false;
    std::vector<std::string> modal; // the modal windows that opened (each closed at once)
    std::string log;
    std::string errors; // what it wrote to standard error
};

// Standard error of the process, into a file while this lives.
class TStandardErrorCapture {
public:
    explicit TStandardErrorCapture(const std::string& path) : path(path) {
        std::fflush(stderr);
        saved = ::dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 2);
            ::close(fd);
        }
    }
    ~TStandardErrorCapture() {
        std::fflush(stderr);
        if (saved >= 0) {
            ::dup2(saved, 2);
            ::close(saved);
        }
    }
    TStandardErrorCapture(const TStandardErrorCapture&) = delete;
    TStandardErrorCapture& operator=(const TStandardErrorCapture&) = delete;
    std::string Text() const {
        std::fflush(stderr);
        return ReadFileText(path);
    }

private:
    std::string path;
    int saved = -1;
};

// The files of the last good run, which no failed run may replace.
const char* const kGoodFiles[][2] = {
    {"meas.sor", "the last good trace"},
    {"damp.txt", "its dump"},
};

// A program folder whose settings reach an instrument on 127.0.0.1:port over kalotcp.so (or the
// TCP driver named), whose Model.ini knows the simulated reflectometer (model 650) and whose last
// run left its files.
class TProgramFolder {
public:
    explicit TProgramFolder(const std::string& name) : dir(ScratchDir(name) + "/") {}

    void Write(int port, bool analysisLibrary = true, const std::string& driver = TestBinDir() + "/kalotcp.so") {
        const std::string bin = TestBinDir() + "/";
        EXPECT_TRUE(WriteFileText(
            dir + "Vantrel.ini",
            "[common]\nloglevel=7\n[modules]\nauto=" + (analysisLibrary ? bin + "automat.so" : std::string()) +
                "\n[hardware]\nport_type=tcp\nport_name=127.0.0.1\nport_speed=" + std::to_string(port) +
                "\n[port]\ntcp=" + driver + "\n"));
        EXPECT_TRUE(WriteFileText(dir + "Model.ini", "[ACTUAL]\nMODEL=650\n\n[650]\nFDLL=" + bin +
                                                         "Korvane.so\nFILE=param650.ini\nFINILAS=laser650.ini\n"
                                                         "FMEAS=meas650.ini\n"));
        // The simulated model's own choices, whose set-up measures the whole test fibre.
        for (const char* file : {"param650.ini", "laser650.ini"})
            EXPECT_TRUE(WriteFileText(dir + file, ReadFileText(SimModelDir() + "/" + file)));
        EXPECT_TRUE(WriteFileText(dir + "ref_user.ini", "[preferences]\nKeepPosSize=0\nKeepWorkDir=0\n"));
        WriteGoodFiles();
    }
    void WriteGoodFiles() {
        for (const auto& [name, text] : kGoodFiles) EXPECT_TRUE(WriteFileText(dir + name, text));
        modelIni = ReadFileText(dir + "Model.ini");
    }

    // The program as its entry makes it, with "/AUTO", run until it ends (at most limitMs).
    TRun Run(int limitMs = 90000) {
        TRun run;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&run] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible()) return;
            run.modal.push_back(std::string(w->metaObject()->className()) + ": " + w->windowTitle().toStdString());
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        });
        watch.start();
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        limit.start(limitMs);
        {
            const TStandardErrorCapture errors(dir + "../" + Name() + ".stderr");
            {
                const char* argv[] = {"Vantrel", "/AUTO"};
                TProgram program(dir, 2, argv);
                program.Main()->show();
                run.status = QApplication::exec();
            }
            run.errors = errors.Text();
        }
        run.endedByItself = limit.isActive();
        run.log = ReadFileText(dir + "Vantrel.log");
        return run;
    }

    // Whether the files of the last good run are as they were, and Model.ini still names the
    // model it named (a successful connection rewrites it with the same model).
    void ExpectGoodFilesKept(bool connected) const {
        for (const auto& [name, text] : kGoodFiles) EXPECT_EQ(ReadFileText(dir + name), text) << name;
        if (!connected) {
            EXPECT_EQ(ReadFileText(dir + "Model.ini"), modelIni);
            return;
        }
        TIni ini((dir + "Model.ini").c_str());
        ASSERT_EQ(ini.Load(), 0);
        EXPECT_STREQ(ini.ReadString("ACTUAL", "MODEL", ""), "650");
    }

    // A run that failed as an unattended run must: it ended by itself with status 1, opened no
    // window, and kept the files of the last good run.
    void ExpectFailedRun(const TRun& run, bool connected) const {
        EXPECT_TRUE(run.endedByItself);
        EXPECT_EQ(run.status, 1) << run.log;
        EXPECT_TRUE(run.modal.empty()) << run.modal[0];
        ExpectGoodFilesKept(connected);
    }

    std::string dir;
    std::string modelIni;

private:
    // The folder's own name.
    std::string Name() const {
        const std::string d = dir.substr(0, dir.size() - 1);
        return d.substr(d.rfind('/') + 1);
    }
};

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A run against the simulated reflectometer in a new folder whose disk is full for one of its
// files (a file name of the folder).
std::pair<TProgramFolder, TRun> RunWithAFullFile(const std::string& folderName, const std::string& file) {
    TServedReflectometers instruments;
    TSimTcpServer server({}, instruments.Setup());
    EXPECT_TRUE(server.Start());
    TProgramFolder folder(folderName);
    folder.Write(server.Port());
    const TSaveFault full(ENOSPC, "write", folder.dir + file);
    TRun run = folder.Run();
    return {folder, run};
}

// The port of a listener that is gone: a connection there is refused.
int DeadPort() {
    TSimTcpServer gone;
    EXPECT_TRUE(gone.Start());
    const int port = gone.Port();
    gone.Stop();
    return port;
}

} // namespace

TEST(UnattendedRun, AGoodRunWritesItsFilesAndEndsWithStatus0) {
    TServedReflectometers instruments;
    TSimTcpServer server({}, instruments.Setup());
    ASSERT_TRUE(server.Start());
    TProgramFolder folder("unattended-good");
    folder.Write(server.Port());
    const TRun run = folder.Run();
    EXPECT_TRUE(run.endedByItself);
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(run.modal.empty()) << run.modal[0];
    EXPECT_EQ(ReadFileText(folder.dir + "meas.sor").compare(0, 3, "Map"), 0);
    EXPECT_TRUE(Holds(ReadFileText(folder.dir + "damp.txt"), "FxdParams"));
    EXPECT_TRUE(Holds(run.log, "connected: "));
    EXPECT_TRUE(Holds(run.log, "the unattended run ends \n")) << run.log;
}

TEST(UnattendedRun, AFailedInstrumentEndsTheRunWithStatus1AndKeepsTheGoodFiles) {
    // Each case: how the instrument fails, and what the log then says.
    TServedReflectometers dropping;
    // The link goes in the middle of the first block download.
    dropping.Faults.ShortBlocks = {0};
    dropping.Faults.ShortBytes = 100;
    dropping.Faults.DropAt = 0;
    TSimTcpServer dropped({}, dropping.Setup());
    TSimConfig lies;
    lies.Identity.Model = 24097;
    TSimTcpServer lying(lies);
    TSimTcpServer noisy({}, NoisyInstrument());
    // One bit of the identification record's time base flipped in every answer, and the top
    // byte of every zero sum spoiled: neither instrument is measured with.
    TServedReflectometers misidentifiedSide, spoiledSide;
    TSimConfig flipped;
    flipped.Faults.CorruptOpcode = 0x50;
    flipped.Faults.CorruptIndex = 4;
    flipped.Faults.CorruptMask = 0x01;
    TSimTcpServer misidentified(flipped, misidentifiedSide.Setup());
    TSimConfig spoiledSum;
    spoiledSum.Faults.CorruptOpcode = 0x78;
    spoiledSum.Faults.CorruptIndex = 4;
    TSimTcpServer spoiled(spoiledSum, spoiledSide.Setup());
    // Sums the converter can give, spoiled in every answer: one bit of a zero sum's fourth
    // byte, and the top byte of every noise sum.
    TServedReflectometers zeroBitSide, noiseTopSide;
    TSimConfig zeroBit;
    zeroBit.Faults.CorruptOpcode = 0x78;
    zeroBit.Faults.CorruptIndex = 3;
    zeroBit.Faults.CorruptMask = 0x01;
    TSimTcpServer zeroBitSpoiled(zeroBit, zeroBitSide.Setup());
    TSimConfig noiseTop;
    noiseTop.Faults.CorruptOpcode = 0x7A;
    noiseTop.Faults.CorruptIndex = 4;
    TSimTcpServer noiseTopSpoiled(noiseTop, noiseTopSide.Setup());
    for (TSimTcpServer* s : {&dropped, &lying, &noisy, &misidentified, &spoiled, &zeroBitSpoiled, &noiseTopSpoiled})
        ASSERT_TRUE(s->Start());
    struct {
        const char* name;
        int port;
        bool connected;
        std::vector<std::string> logged;
    } cases[] = {
        {"dead: the connection is refused",
         DeadPort(),
         false,
         {"no connection: Can't initialize this communication port.", "No connection with the OTDR"}},
        {"lying: a model Model.ini does not know",
         lying.Port(),
         false,
         {"no connection: Can't initialize hardware. No measurement library for model 24097 in "}},
        {"noise after the wake-up", noisy.Port(), false, {"no connection: Can't initialize hardware."}},
        {"dropped in the middle of a download",
         dropped.Port(),
         true,
         {"connected: ", "Code: 22 - The trace download failed after all its attempts", "The measurement failed"}},
        {"a time base the model does not have",
         misidentified.Port(),
         false,
         {"time base the model does not have: model 650 serial 123 time base 41.20000",
          "no connection: Can't initialize hardware."}},
        // The connection's calibration of the converter measures zero sums already.
        {"a zero sum the converter cannot give",
         spoiled.Port(),
         false,
         {"Bad zero-res", "no connection: Can't initialize hardware.",
          "the measurement cannot start: Can't initialize hardware. Error code: 20. The zero level could not be "
          "measured",
          "!No connection with the OTDR"}},
        {"a bit of every zero sum spoiled",
         zeroBitSpoiled.Port(),
         true,
         {"Bad zero-res", "the instrument's zero and noise sums are spoiled: zero sum "}},
        {"the top byte of every noise sum spoiled",
         noiseTopSpoiled.Port(),
         true,
         {"Bad noise-res", "the instrument's zero and noise sums are spoiled: noise sum "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProgramFolder folder("unattended-instrument");
        folder.Write(c.port);
        const TRun run = folder.Run();
        folder.ExpectFailedRun(run, c.connected);
        // Each line the log holds ("!": does not hold).
        for (const std::string& line : c.logged) {
            if (line[0] == '!')
                EXPECT_FALSE(Holds(run.log, line.substr(1))) << line << "\n" << run.log;
            else
                EXPECT_TRUE(Holds(run.log, line)) << line << "\n" << run.log;
        }
        EXPECT_TRUE(Holds(run.log, "the unattended run ends as failed")) << run.log;
        // A step's code is logged once, with its words.
        EXPECT_FALSE(Holds(run.log, "Code: 22 Code: 22")) << run.log;
        EXPECT_TRUE(Holds(run.errors, "the unattended run ends as failed")) << run.errors;
    }
}

TEST(UnattendedRun, ADeviceServerThatStopsReadingEndsTheRunAtTheLinksDeadlines) {
    // The server floods the link with option requests and reads nothing, so the link's answers
    // find no room: at connect (every connection), or in the middle of the first trace download.
    // The run ends by itself within the link's deadlines (a second here), long before the server
    // lets go (a minute), with status 1 and the good files kept.
    TShortDeviceServerTimeouts shortWait(1000);
    TServedReflectometers instruments;
    TRfc2217Server behindServer({}, {}, instruments.Setup());
    ASSERT_TRUE(behindServer.Start());
    TStallingPeer atConnect(0, 0, 60000);
    // A clean run's connection and set-up bring fewer bytes than this; its downloads more.
    TStallingPeer inDownload(behindServer.Port(), 20000, 60000);
    struct {
        const char* name;
        const TStallingPeer& server;
        bool connected;
        std::vector<std::string> logged;
    } cases[] = {
        {"at connect",
         atConnect,
         false,
         {"no connection: Can't initialize hardware. kalotcpch_seam.so to 127.0.0.1:",
          "the instrument did not wake or did not answer the identification"}},
        {"in a download", inDownload, true, {"connected: ", "The measurement failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProgramFolder folder("unattended-stalled");
        folder.Write(c.server.Port(), true, KalotcpchSeamPath());
        const TRun run = folder.Run(45000);
        EXPECT_GE(c.server.Stalls(), 1);
        folder.ExpectFailedRun(run, c.connected);
        for (const std::string& line : c.logged) EXPECT_TRUE(Holds(run.log, line)) << line << "\n" << run.log;
        EXPECT_TRUE(Holds(run.log, "the unattended run ends as failed")) << run.log;
    }
}

TEST(UnattendedRun, WithoutTheAnalysisLibraryTheRunEndsAtOnceWithStatus1) {
    TProgramFolder folder("unattended-no-analysis");
    folder.Write(DeadPort(), false);
    const TRun run = folder.Run();
    folder.ExpectFailedRun(run, false);
    EXPECT_TRUE(Holds(run.log, "message box: Error!: The analysis library could not be loaded")) << run.log;
    EXPECT_TRUE(Holds(run.log, "the unattended run ends as failed")) << run.log;
    EXPECT_FALSE(Holds(run.log, "kalotcp.so")) << "nothing was connected";
}

TEST(UnattendedRun, AFolderThatTakesNoFileEndsTheRunWithStatus1AndKeepsTheGoodFiles) {
    TServedReflectometers instruments;
    TSimTcpServer server({}, instruments.Setup());
    ASSERT_TRUE(server.Start());
    struct {
        const char* name;
        const char* step;
        int error;
        std::string told; // the settings file's message
    } cases[] = {
        {"without write permission", "create", EACCES, "meas650.ini - Error writing file: no write permissions."},
        // No missing permission: the system's cause.
        {"a read-only file system", "create", EROFS,
         "meas650.ini - Error writing file. " + std::string(std::strerror(EROFS)) + "."},
        {"full", "write", ENOSPC, "meas650.ini - Error writing file. " + std::string(std::strerror(ENOSPC)) + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder set up by an earlier run: its measurement parameter file is there.
        TProgramFolder folder("unattended-folder");
        folder.Write(server.Port());
        ASSERT_EQ(folder.Run().status, 0);
        folder.WriteGoodFiles();
        TRun run;
        {
            TSaveFault fault(c.error, c.step, folder.dir);
            run = folder.Run();
        }
        folder.ExpectFailedRun(run, true);
        EXPECT_TRUE(Holds(run.log, "connected: ")) << run.log;
        EXPECT_TRUE(Holds(run.log, c.told)) << run.log;
        EXPECT_TRUE(Holds(run.log, "write error " + folder.dir + "meas.sor: ")) << run.log;
        EXPECT_TRUE(Holds(run.log, "the unattended run ends as failed")) << run.log;
        // Standard error says so too: a full disk may take no line of the log.
        EXPECT_TRUE(Holds(run.errors, c.told)) << run.errors;
        EXPECT_TRUE(Holds(run.errors, "write error " + folder.dir + "meas.sor: ")) << run.errors;
        EXPECT_TRUE(Holds(run.errors, "the unattended run ends as failed")) << run.errors;
    }
}

TEST(UnattendedRun, ARunWhoseDumpCannotBeWrittenEndsWithStatus1) {
    // The disk fills after the trace: meas.sor is the new trace, damp.txt the last good dump,
    // and the run has not left its files.
    const auto [folder, run] = RunWithAFullFile("unattended-dump", "damp.txt");
    EXPECT_TRUE(run.endedByItself);
    EXPECT_EQ(run.status, 1) << run.log;
    EXPECT_EQ(ReadFileText(folder.dir + "meas.sor").compare(0, 3, "Map"), 0);
    EXPECT_EQ(ReadFileText(folder.dir + "damp.txt"), "its dump");
    const std::string told = "the trace dump was not written: " + folder.dir + "damp.txt: " + std::strerror(ENOSPC);
    for (const std::string* text : {&run.log, &run.errors}) {
        EXPECT_TRUE(Holds(*text, told)) << *text;
        EXPECT_TRUE(Holds(*text, "the unattended run ends as failed")) << *text;
    }
}

TEST(UnattendedRun, TheRunStoresTheThresholdsSavedForItsLaser) {
    TServedReflectometers instruments;
    TSimTcpServer server({}, instruments.Setup());
    ASSERT_TRUE(server.Start());
    TProgramFolder folder("unattended-thresholds");
    folder.Write(server.Port());
    // Saved in the set-up dialog for the laser the run measures with (and others for the other
    // laser); the dialog is never opened in this run.
    ASSERT_TRUE(WriteFileText(folder.dir + "ThresH.ini", "[SMD1.31]\nTHLoss=0.1\nTHRef=-70\nTHEnd=3\ndBkm=0.5\n"
                                                         "[SMD1.55]\nTHLoss=0.35\nTHRef=-52\nTHEnd=8.5\ndBkm=0.3\n"));
    const TRun run = folder.Run();
    ASSERT_EQ(run.status, 0) << run.log;
    TSorData saved;
    TSorFile f((folder.dir + "meas.sor").c_str(), "rb");
    saved.Read(&f);
    ASSERT_EQ(f.status, sfOk);
    EXPECT_EQ(saved.FxdParams->LT, 350);
    EXPECT_EQ(saved.FxdParams->RT, 52000);
    EXPECT_EQ(saved.FxdParams->ET, 8500);
    EXPECT_EQ(saved.QZVParams->CT, 300);
}

TEST(UnattendedRun, ASetUpTheModelDoesNotOfferIsRefusedBeforeMeasuring) {
    TServedReflectometers instruments;
    TSimTcpServer server({}, instruments.Setup());
    ASSERT_TRUE(server.Start());
    struct {
        const char* name;
        const char* from; // the line of the shipped laser settings
        const char* to;
        const char* told; // in the program's distance unit as shipped (m), as the set-up dialog shows it
    } cases[] = {
        {"5.08 m at 240 km (offered up to 160 km)", "IniLm=4\nLbeg=0\nLend=40\n", "IniLm=8\nLbeg=0\nLend=240\n",
         "The model does not offer the resolution 5.1 m at the range 240000 m: it offers 5.1 m at the ranges 2000 m - "
         "160000 m, and at 240000 m the resolutions 20 m and 41 m."},
        {"20 m at 5 km (offered from 10 km)", "IniLm=4\nLbeg=0\nLend=40\nIniCM=2\n",
         "IniLm=1\nLbeg=0\nLend=5\nIniCM=4\n",
         "The model does not offer the resolution 20 m at the range 5000 m: it offers 20 m at the ranges 10000 m - "
         "240000 m, and at 5000 m the resolutions 1.3 m, 2.5 m, 5.1 m and 10 m."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProgramFolder folder("unattended-not-offered");
        folder.Write(server.Port());
        std::string laser = ReadFileText(folder.dir + "laser650.ini");
        for (size_t at; (at = laser.find(c.from)) != std::string::npos;) laser.replace(at, std::strlen(c.from), c.to);
        ASSERT_TRUE(WriteFileText(folder.dir + "laser650.ini", laser));
        const TRun run = folder.Run();
        folder.ExpectFailedRun(run, true);
        EXPECT_TRUE(Holds(run.log, c.told)) << run.log;
        EXPECT_FALSE(Holds(run.log, "Code: ")) << "nothing was measured\n" << run.log;
        EXPECT_TRUE(Holds(run.log, "the unattended run ends as failed")) << run.log;
    }
}

TEST(UnattendedRun, AFullDiskBeforeTheFirstMeasurementIsToldAsSuch) {
    // A folder whose measurement parameter file was never written: the disk is full when the
    // connection writes it. The start is refused for the file that is not there, not for a
    // content it does not have, and the write's message gives the system's cause.
    const auto [folder, run] = RunWithAFullFile("unattended-full", "meas650.ini");
    folder.ExpectFailedRun(run, true);
    EXPECT_TRUE(Holds(run.log, "meas650.ini - Error writing file. " + std::string(std::strerror(ENOSPC)) + "."))
        << run.log;
    EXPECT_TRUE(Holds(run.log, "the measurement parameter file cannot be read: " + folder.dir + "meas650.ini: "))
        << run.log;
    EXPECT_FALSE(Holds(run.log, "does not fit")) << run.log;
    EXPECT_TRUE(Holds(run.log, "the unattended run ends as failed")) << run.log;
}

TEST(UnattendedRun, TheBuiltProgramEndsWithItsStatusAndOpensNoWindow) {
    // The program beside its settings, as installed; the helper loaded into it answers and
    // names every modal window ("box: ..." or "dialog: ...").
    struct {
        const char* name;
        bool analysisLibrary;
        const char* logged;
    } cases[] = {
        {"without the analysis library", false, "The analysis library could not be loaded"},
        {"a dead instrument", true, "no connection: Can't initialize this communication port."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProgramFolder folder("unattended-program");
        folder.Write(DeadPort(), c.analysisLibrary);
        const std::string program = folder.dir + "Vantrel";
        std::error_code linked;
        std::filesystem::create_hard_link(VANTREL_PROGRAM, program, linked);
        if (linked) std::filesystem::copy_file(VANTREL_PROGRAM, program);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LD_PRELOAD", VANTREL_MODAL_ANSWERER);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(folder.dir));
        p.start(QString::fromStdString(program), {"/AUTO"});
        ASSERT_TRUE(p.waitForStarted(10000));
        const bool ended = p.waitForFinished(90000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        EXPECT_TRUE(ended);
        const std::string errors = p.readAllStandardError().toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(p.exitCode(), 1) << errors;
        // The helper's lines begin with what opened; the program's own lines on standard error
        // are the errors it logged.
        EXPECT_FALSE(Holds("\n" + errors, "\nbox: ")) << errors;
        EXPECT_FALSE(Holds("\n" + errors, "\ndialog: ")) << errors;
        EXPECT_TRUE(Holds(errors, c.logged)) << errors;
        EXPECT_TRUE(Holds(errors, "the unattended run ends as failed")) << errors;
        folder.ExpectGoodFilesKept(false);
        const std::string log = ReadFileText(folder.dir + "Vantrel.log");
        EXPECT_TRUE(Holds(log, c.logged)) << log;
        EXPECT_TRUE(Holds(log, "the unattended run ends as failed")) << log;
    }
}
