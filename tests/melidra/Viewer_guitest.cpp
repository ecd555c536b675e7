// The viewer program Melidra run as the desktop runs it: copied beside a library named
// MelidraD.so, with a file name. Its modal windows are answered by a helper loaded into it.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>

#include "support/SorFixtures.h"
#include "support/TestData.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
    int exitCode = -1;
    bool crashed = false;
    std::string errors; // what the program and the answerer wrote to stderr
};

// Runs the viewer in folder (copied there as the desktop would find it installed) with args.
TRun RunViewer(const std::string& folder, const QStringList& args) {
    const std::string program = folder + "/Melidra";
    // Copied once per folder: writing over a program that has only just ended can still meet
    // its text busy.
    if (!fs::exists(program)) {
        fs::copy_file(VANTREL_MELIDRA_VIEWER, program);
        fs::permissions(program, fs::perms::owner_all);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LD_PRELOAD", VANTREL_MODAL_ANSWERER);
    // The answerer is loaded ahead of a sanitizer runtime that the program may link.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "verify_asan_link_order=0");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(ScratchDir("melidra-viewer-cwd")));
    p.start(QString::fromStdString(program), args);
    TRun run;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the viewer did not end";
    }
    run.crashed = p.exitStatus() != QProcess::NormalExit;
    run.exitCode = p.exitCode();
    run.errors = p.readAllStandardError().toStdString();
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

} // namespace

TEST(MelidraViewer, PassesTheFileToTheLibraryAndEndsWithItsResult) {
    const std::string folder = ScratchDir("melidra-viewer-fake");
    fs::copy_file(VANTREL_FAKE_INFO, folder + "/MelidraD.so");
    fs::create_directories(folder + "/some dir");
    const std::string trace = folder + "/some dir/trace file.sor";
    const TRun run = RunViewer(folder, {QString::fromStdString(trace)});
    EXPECT_FALSE(run.crashed) << run.errors;
    EXPECT_EQ(run.exitCode, 7) << run.errors; // what the stand-in library returns
    EXPECT_EQ(Lines(ReadFileText(folder + "/FakeShowMelidra.txt")),
              (std::vector<std::string>{trace, "trace file.sor", "0", "0"}));
}

TEST(MelidraViewer, WithoutTheLibraryOrAFileItSaysSoAndEndsWithTwo) {
    const std::string folder = ScratchDir("melidra-viewer-alone");
    TRun run = RunViewer(folder, {"x.sor"});
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("box: Melidra | The trace information library cannot be loaded"), std::string::npos)
        << run.errors;

    fs::copy_file(VANTREL_FAKE_INFO, folder + "/MelidraD.so");
    run = RunViewer(folder, {});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("box: Melidra | Usage: Melidra FILE.sor"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(folder + "/FakeShowMelidra.txt"));
}

TEST(MelidraViewer, RealLibraryShowsTheFileAndSavesItsClipboardAtTheEnd) {
    const std::string folder = ScratchDir("melidra-viewer-real");
    fs::copy_file(VANTREL_MELIDRA_LIBRARY, folder + "/MelidraD.so");
    const std::string trace = folder + "/t.sor";
    ASSERT_TRUE(sorfix::WriteTraceFile(trace, 500));
    const auto bytes = ReadFileBytes(trace);

    // The dialog is cancelled: unchanged, 0.
    TRun run = RunViewer(folder, {QString::fromStdString(trace)});
    EXPECT_FALSE(run.crashed) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("dialog: Information - [t.sor]"), std::string::npos) << run.errors;
    EXPECT_EQ(ReadFileBytes(trace), bytes);
    // The library was let go while the application still existed: its clipboard was saved.
    EXPECT_EQ(ReadFileText(folder + "/Vantrel._sv").rfind("[melidra.save]\nCID=", 0), 0u);

    // A file that cannot be read: the library's message, then 0.
    run = RunViewer(folder, {QString::fromStdString(folder + "/missing.sor")});
    EXPECT_FALSE(run.crashed) << run.errors;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.errors.find("box: " + folder + "/missing.sor | Error reading file."), std::string::npos)
        << run.errors;
    EXPECT_NE(ReadFileText(folder + "/Vantrel.log").find("error loading data from file " + folder + "/missing.sor"),
              std::string::npos);
}
