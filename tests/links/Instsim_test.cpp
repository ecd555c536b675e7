// The instsim tool as a script uses it: started on a free port (or a pseudo-terminal), identified
// through the driver of its transport, stopped with SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "links/LinkDriver.h"
#include "tools/ToolExec.h"

// posix_spawn below passes this on, so instsim runs with the test's own environment.
extern char** environ;

namespace {

// instsim running with the arguments; its first line of output names the port or the slave.
struct TInstsim {
    // Stays -1 when the spawn fails, and is reset to -1 by Stop. Stop and the destructor both
    // check it, so the child is signalled and reaped at most once.
    pid_t pid = -1;
    FILE* out = nullptr;
    // Stays -1 unless the first line announces a TCP port; slave stays empty unless it announces a
    // pseudo-terminal.
    int port = -1;
    std::string slave;

    explicit TInstsim(std::vector<std::string> args) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output goes into the pipe, and the child closes the read end it
        // inherits.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string tool = ToolDir() + "instsim";
        args.insert(args.begin(), tool);
        std::vector<char*> argv;
        // posix_spawn wants writable char pointers; args is a by-value copy that outlives the
        // call.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        out = ::fdopen(pipeFds[0], "r");
        char line[256];
        if (out && std::fgets(line, sizeof line, out)) {
            // Only one of the two formats can match. A line that matches neither leaves port at -1
            // and slave empty, which the tests' first checks catch.
            std::sscanf(line, "instsim: listening on 127.0.0.1:%d", &port);
            char path[200] = "";
            // %199s stops one short of path's 200 bytes, leaving room for the terminating zero.
            if (std::sscanf(line, "instsim: serving on %199s", path) == 1) slave = path;
        }
    }
    // SIGTERM, then the exit status (-1 when it did not exit by itself).
    int Stop() {
        if (pid < 0) return -1;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        // A kill by signal gives -1, so a 0 here means instsim caught SIGTERM and exited normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Reached with pid still set when a test stops early, for example on a failed ASSERT. SIGKILL
    // and the wait keep a stray instsim from outliving the test.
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
    // Port 0 lets instsim pick a free port, read from its first line. Serial 0x2A comes back as 42
    // below.
    TInstsim sim({"--tcp", "0", "--model", "611", "--serial", "0x2A", "--version", "7"});
    ASSERT_GT(sim.port, 0);
    TLinkDriver driver;
    ASSERT_TRUE(driver.Load(KalotcpPath())) << driver.Library.LastError();
    // One connection after another, each to a fresh instrument.
    for (int round = 0; round < 2; ++round) {
        TQZVDevInfo info;
        EXPECT_EQ(driver.Identify("127.0.0.1", sim.port, 800, info), 0);
        EXPECT_EQ(info.Model, 611);
        EXPECT_EQ(info.Serial, 42);
        EXPECT_EQ(info.Version, 7);
    }
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(Instsim, ServesBehindADeviceServerAndOnAPseudoTerminal) {
    TInstsim server({"--rfc2217", "0", "--negotiate", "--notify", "--model", "611"});
    ASSERT_GT(server.port, 0);
    TLinkDriver tcpch;
    ASSERT_TRUE(tcpch.Load(DriverPath("kalotcpch"))) << tcpch.Library.LastError();
    TQZVDevInfo info;
    EXPECT_EQ(tcpch.Identify("127.0.0.1", server.port, 800, info), 0);
    EXPECT_EQ(info.Model, 611);
    EXPECT_EQ(server.Stop(), 0);

    TInstsim line({"--pty", "--serial", "77"});
    // rfind at position 0 is a prefix test: the announced slave must lie under /dev/.
    ASSERT_EQ(line.slave.rfind("/dev/", 0), 0u) << line.slave;
    TLinkDriver com;
    ASSERT_TRUE(com.Load(DriverPath("kalocom"))) << com.Library.LastError();
    EXPECT_EQ(com.Identify(line.slave.c_str(), 9600, 100, info), 0);
    EXPECT_EQ(info.Serial, 77);
    EXPECT_EQ(line.Stop(), 0);
}

TEST(Instsim, RefusesBadOptions) {
    std::string dir = ScratchDir("instsim");
    // Each argument string must be refused with exit code 2 and the usage text on standard error;
    // 70000, for example, is past the largest TCP port, 65535.
    for (const char* args : {"", "--tcp 70000", "--tcp 0 --model", "--tcp 0 --limit 0x50", "--tcp 0 --colour red",
                             "--tcp 0 --pty", "--rfc2217"}) {
        SCOPED_TRACE(args);
        TToolOutput r = RunToolIn("instsim", args, dir);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("usage: instsim"), std::string::npos);
    }
    // Asking for help is not an error and exits with 0.
    EXPECT_EQ(RunToolIn("instsim", "--help", dir).code, 0);
}
