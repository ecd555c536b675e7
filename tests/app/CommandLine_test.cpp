#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include "app/base/TraceFileNames.h"
#include "model/Ini.h"
#include "support/TestData.h"

namespace {

TEST(CommandLine, TokenizerCases) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog", {"prog"}},
        {"  prog   a.sor  b.sor ", {"prog", "a.sor", "b.sor"}},
        // A quoted token keeps its quotes and its blanks.
        {"prog \"my traces/a b.sor\" c.sor", {"prog", "\"my traces/a b.sor\"", "c.sor"}},
        // The character right after a closing quote is consumed, whatever it is.
        {"prog \"a b\"x.sor next", {"prog", "\"a b\"", ".sor", "next"}},
        // A doubled quote inside a quoted token is part of it.
        {"prog \"a b\"\"c\"", {"prog", "\"a b\"\"c\""}},
        {"prog \"\"\"\" x", {"prog", "\"\"\"\"", "x"}},
        // No closing quote: the token runs to the end of the text.
        {"prog \"open ended", {"prog", "\"open ended"}},
        // Only the space separates: a tab is part of a token.
        {"prog a\tb", {"prog", "a\tb"}},
        {"\"\"", {"\"\""}},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandLineTokens(c.text), c.tokens) << c.text;
}

TEST(CommandLine, NextCutsTheTextInPlaceAndStaysAtTheEnd) {
    char text[] = "a \"b c\"d e";
    TCommandLine line(text);
    EXPECT_EQ(line.Start, text);
    EXPECT_STREQ(line.Next(), "a");
    EXPECT_STREQ(line.Next(), "\"b c\"");
    EXPECT_STREQ(line.Next(), "e");
    EXPECT_EQ(line.Next(), nullptr);
    EXPECT_EQ(line.Next(), nullptr);
    TCommandLine none(nullptr);
    EXPECT_EQ(none.Next(), nullptr);
}

TEST(CommandLine, ProcessArgumentsBecomeTheSameTokens) {
    const char* argv[] = {"/opt/v/Vantrel", "-h", "Lab 2", "a.sor", "", "/AUTO"};
    std::string text = CommandLineText(6, argv);
    EXPECT_EQ(text, "/opt/v/Vantrel -h \"Lab 2\" a.sor \"\" /AUTO");
    EXPECT_EQ(CommandLineTokens(text),
              (std::vector<std::string>{"/opt/v/Vantrel", "-h", "\"Lab 2\"", "a.sor", "\"\"", "/AUTO"}));
}

TEST(CommandLine, EveryArgumentComesBackWholeWhateverItHolds) {
    // What a file name or an option value can hold: blanks, quotes in every place, letters beyond
    // ASCII (UTF-8 and a Latin-1 byte that is no UTF-8), a leading '-', nothing at all.
    const std::vector<std::string> args = {"/opt/my programs/Vantrel",
                                           "a\"b c.sor",
                                           "plain.sor",
                                           "with blank.sor",
                                           "\"",
                                           "\"\"",
                                           "\"quoted\"",
                                           "end\" ",
                                           " lead",
                                           "x  \"  y",
                                           "-dash.sor",
                                           "-n",
                                           "",
                                           "\xD0\x9B\xD0\xB0\xD0\xB1 1.sor",
                                           "lat\xE9.sor",
                                           "tab\there.sor",
                                           "/AUTO"};
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    const std::vector<std::string> tokens = CommandLineTokens(CommandLineText(int(argv.size()), argv.data()));
    ASSERT_EQ(tokens.size(), args.size());
    for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(StripOpenFileQuotes(tokens[i]), args[i]) << i;
    // A file name that holds no blank and no quote stays as it is.
    EXPECT_EQ(tokens[2], "plain.sor");
    EXPECT_EQ(tokens[10], "-dash.sor");

    // Option values come back whole too.
    const char* optionArgs[] = {"Vantrel", "-h", "Lab \"A\" 2", "-n", "my host", "-p", "4001"};
    const std::vector<std::string> optionTokens = CommandLineTokens(CommandLineText(7, optionArgs));
    TCommandLineOptions options;
    std::vector<std::string> texts;
    for (size_t i = 1; i < optionTokens.size(); ++i) texts.push_back(options.Take(optionTokens[i].c_str()).Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"", "OTDR Lab \"A\" 2", "", "my host", "", "4001"}));
    EXPECT_STREQ(options.PortName.Value.c_str(), "my host");
}

// Runs the tokens after the program path through the options; one line per step.
std::vector<std::string> Steps(TCommandLineOptions& options, const std::vector<std::string>& tokens) {
    std::vector<std::string> out;
    static const char* const names[] = {"none", "port name", "port speed", "caption", "auto", "open"};
    for (const std::string& t : tokens) {
        TCommandLineStep s = options.Take(t.c_str());
        out.push_back(std::string(names[s.Effect]) + (s.Text.empty() ? "" : ": " + s.Text));
    }
    return out;
}

TEST(CommandLine, OptionsTakeTheirValuesInOrder) {
    struct Case {
        std::vector<std::string> tokens;
        std::vector<std::string> steps;
    } cases[] = {
        {{"-n", "10.0.0.5", "-p", "4001", "a.sor"},
         {"none", "port name: 10.0.0.5", "none", "port speed: 4001", "open: a.sor"}},
        // Both wait; the waiting "-n" is served first and "-p" keeps waiting.
        {{"-n", "-p", "4001", "b.sor"}, {"none", "none", "port name: 4001", "port speed: b.sor"}},
        {{"-h", "Lab"}, {"none", "caption: OTDR Lab"}},
        {{"-s", "7", "x.sor"}, {"none", "none", "open: x.sor"}},
        // Exact case only.
        {{"/AUTO", "/auto", "-N", "-H"}, {"auto", "open: /auto", "open: -N", "open: -H"}},
        // An option name is never a value.
        {{"-n", "-n", "host"}, {"none", "none", "port name: host"}},
        {{"\"a b.sor\""}, {"open: \"a b.sor\""}},
    };
    for (const Case& c : cases) {
        TCommandLineOptions options;
        EXPECT_EQ(Steps(options, c.tokens), c.steps) << c.tokens[0];
    }
    TCommandLineOptions options;
    Steps(options, {"-n", "-p", "4001", "-h", "Lab"});
    EXPECT_EQ(options.PortName.State, 2);
    EXPECT_STREQ(options.PortName.Value.c_str(), "4001");
    // "Lab" went to the "-p" still waiting; "-h" keeps waiting.
    EXPECT_EQ(options.PortSpeed.State, 2);
    EXPECT_STREQ(options.PortSpeed.Value.c_str(), "Lab");
    EXPECT_EQ(options.Caption.State, 1);
    options.Clear();
    EXPECT_EQ(options.PortName.State, 0);
    EXPECT_STREQ(options.PortName.Value.c_str(), "");
}

TEST(CommandLine, SettingValuesThatCouldStartALineOrKeyAreRefused) {
    for (const char* good : {"10.0.0.5", "host.example", "4001", "COM1", "/dev/ttyUSB0", "\"a b\"", ""})
        EXPECT_TRUE(IsSafeSettingValue(good)) << good;
    for (const char* bad : {"x\nauto=/tmp/evil.so", "x\r", "[modules]", "a=b", "tab\there", "del\x7f"})
        EXPECT_FALSE(IsSafeSettingValue(bad)) << bad;
    EXPECT_FALSE(IsSafeSettingValue(nullptr));
}

TEST(CommandLine, HardwareSettingKeepsTheRestOfTheFile) {
    std::string dir = ScratchDir("cmdline_hw");
    std::string path = dir + "/Vantrel.ini";
    ASSERT_TRUE(WriteFileBytes(path, {}));
    {
        TIni ini(path.c_str());
        ini.WriteString("modules", "auto", "automat.so");
        ini.WriteString("hardware", "port_type", "com");
        ASSERT_EQ(ini.Save(), 0);
    }
    EXPECT_EQ(WriteHardwareSetting(path, "port_name", "10.0.0.5"), iniSaveOk);
    EXPECT_EQ(WriteHardwareSetting(path, "port_speed", "4001"), iniSaveOk);
    EXPECT_EQ(WriteHardwareSetting(path, "port_name", "x\nauto=/tmp/evil.so"), kSettingRefused);
    EXPECT_EQ(WriteHardwareSetting(path, "port_speed", "[modules]"), kSettingRefused);
    TIni ini(path.c_str());
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_STREQ(ini.ReadString("hardware", "port_type", ""), "tcpS");
    EXPECT_STREQ(ini.ReadString("hardware", "port_name", ""), "10.0.0.5");
    EXPECT_STREQ(ini.ReadString("hardware", "port_speed", ""), "4001");
    // The port dialog shows the address in use.
    EXPECT_STREQ(ini.ReadString("hardware", "tcp_ip", ""), "10.0.0.5");
    EXPECT_STREQ(ini.ReadString("hardware", "tcp_port", ""), "4001");
    EXPECT_STREQ(ini.ReadString("modules", "auto", ""), "automat.so");
    EXPECT_EQ(ReadFileText(path).find("evil"), std::string::npos);

    // A missing file is made; a folder in its place is not written over.
    std::string fresh = dir + "/new.ini";
    EXPECT_EQ(WriteHardwareSetting(fresh, "port_name", "h"), iniSaveOk);
    EXPECT_NE(ReadFileText(fresh).find("port_name=h"), std::string::npos);
    EXPECT_NE(WriteHardwareSetting(dir, "port_name", "h"), iniSaveOk);
}

} // namespace
