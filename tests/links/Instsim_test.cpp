// The instsim tool as a script uses it: started on a free port, identified through kalotcp.so,
// stopped with SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "links/LinkDriver.h"
#include "tools/ToolExec.h"

extern char** environ;

namespace {

// instsim running with the arguments; its first line of output names the port.
struct TInstsim {
    pid_t pid = -1;
    FILE* out = nullptr;
    int port = -1;

    explicit TInstsim(std::vector<std::string> args) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string tool = ToolDir() + "instsim";
        args.insert(args.begin(), tool);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        out = ::fdopen(pipeFds[0], "r");
        char line[256];
        if (out && std::fgets(line, sizeof line, out)) std::sscanf(line, "instsim: listening on 127.0.0.1:%d", &port);
    }
    // SIGTERM, then the exit status (-1 when it did not exit by itself).
    int Stop() {
        if (pid < 0) return -1;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~TInstsim() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out) std::fclose(out);
    }
};

} // namespace

TEST(Instsim, ServesConnectionsUntilSigterm) {
    TInstsim sim({"--tcp", "0", "--model", "611", "--serial", "0x2A", "--version", "7"});
    ASSERT_GT(sim.port, 0);
    TLinkDriver driver;
    ASSERT_TRUE(driver.Load(KalotcpPath())) << driver.Library.LastError();
    // One connection after another, each to a fresh instrument.
    for (int round = 0; round < 2; ++round) {
        TPort* raw = nullptr;
        ASSERT_EQ(driver.Connect(&raw, "127.0.0.1", sim.port, 800), 0);
        TOwnedLink link(raw);
        TQZVDevInfo info;
        EXPECT_EQ(driver.GetDevInfo(link.get(), &info), 0);
        EXPECT_EQ(info.Model, 611);
        EXPECT_EQ(info.Serial, 42);
        EXPECT_EQ(info.Version, 7);
    }
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(Instsim, RefusesBadOptions) {
    std::string dir = ScratchDir("instsim");
    for (const char* args : {"", "--tcp 70000", "--tcp 0 --model", "--tcp 0 --limit 0x50", "--tcp 0 --colour red"}) {
        SCOPED_TRACE(args);
        TToolOutput r = RunToolIn("instsim", args, dir);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("usage: instsim"), std::string::npos);
    }
    EXPECT_EQ(RunToolIn("instsim", "--help", dir).code, 0);
}
