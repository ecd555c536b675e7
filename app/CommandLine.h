// The program's command line: the tokenizer TCommandLine over one writable text, the process's
// command line written as one such text, and the options the main window takes from it at its
// first activation:
//   "-n" NAME   port name of the link (section hardware of Vantrel.ini, port_type "tcpS", and
//               tcp_ip, which the port dialog shows; also asks for a connection at start),
//   "-p" SPEED  port speed (the same section and port type, and tcp_port),
//   "-s" VALUE  taken and kept; nothing uses it,
//   "-h" TEXT   main window caption "OTDR " TEXT,
//   "/AUTO"     (exact case) start minimised, connect and run one averaged measurement,
//   anything else a trace file to open (a quoted one keeps its quotes; the opener strips them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/SorString.h"

// A cursor over a writable command-line text. Next cuts the text into tokens in place.
class TCommandLine {
public:
    // Start and Position := text (which must stay alive and writable while tokens are taken).
    explicit TCommandLine(char* text);

    // The next token, or null at the end of the text. Blanks (only the space character) are
    // skipped; a token that starts with a double quote runs to the next double quote that is
    // not doubled, which it keeps (or to the end when none follows; a doubled quote inside is
    // part of the token), any other token to the next blank. The character that ends a token is
    // overwritten with the end-of-text mark and stepped over, so the character right after a
    // closing quote is always consumed, whatever it is.
    char* Next();

    char* Start;
    char* Position;
};

// The process's command line as one text, as the program reads it: the program path and each
// argument (its bytes as the program got them), separated by one blank; an argument that is
// empty or holds a blank or a double quote is written in double quotes, each double quote in it
// doubled, so that TCommandLine gives every argument back as one token and the opener's
// StripOpenFileQuotes (and the options) give back the argument itself.
std::string CommandLineText(int argc, const char* const* argv);
// Every token of a command-line text, the program path included, as TCommandLine cuts it.
std::vector<std::string> CommandLineTokens(const std::string& text);

// One of the four options that take a value: State 0 not seen, 1 waiting for its value, 2
// value taken; Value the text taken.
struct TCommandLineOption {
    int32_t State = 0;
    TString Value;
};

// What the first activation does for one token.
enum TCommandLineEffect : int {
    ceNone = 0,  // an option name, or the value of "-s"
    cePortName,  // write port_name (and port_type "tcpS") and set the preference CheckDevice
    cePortSpeed, // write port_speed (and port_type "tcpS")
    ceCaption,   // the main window caption := Text
    ceAutoStart, // "/AUTO"
    ceOpenFile,  // open Text as a trace file
};

struct TCommandLineStep {
    TCommandLineEffect Effect = ceNone;
    std::string Text; // the value, the caption or the file name
};

// The command-line state of the main window: the four option pairs.
class TCommandLineOptions {
public:
    // Every state 0 and every value empty.
    void Clear();
    // Takes one token (after the program path): "-n", "-p", "-s" and "-h" (exact) put their
    // option into waiting; otherwise the first waiting option of "-n", "-p", "-s", "-h" takes
    // the token as its value (without the quotes CommandLineText put around it); otherwise
    // "/AUTO" asks the automatic start and anything else is a trace file (with its quotes, which
    // the opener strips).
    TCommandLineStep Take(const char* token);

    TCommandLineOption PortName;  // "-n"
    TCommandLineOption PortSpeed; // "-p"
    TCommandLineOption Value;     // "-s"
    TCommandLineOption Caption;   // "-h"
};

// Whether the tokens of a command line (the program path first, as CommandLineTokens gives them)
// ask for the automatic start, as the first activation would take them: "/AUTO" that is not the
// value of an option. Such a run is unattended from its very start.
bool AsksAutoStart(const std::vector<std::string>& tokens);

// Whether a value from the command line may go into a settings file: it holds no control
// character (bytes below 0x20 and 0x7F), no '[' and no '=', so that it cannot start a line, a
// section or a key of its own there (which could name another library to load).
bool IsSafeSettingValue(const char* value);

// Result of WriteHardwareSetting when the value was refused by IsSafeSettingValue (the
// others are TIniSaveResult values).
inline constexpr int kSettingRefused = -1;

// Writes key = value into section hardware of the settings file at iniPath, with port_type
// "tcpS", keeping the rest of the file; port_name also goes into tcp_ip and port_speed into
// tcp_port, so that the port dialog shows the address in use. A refused value gives kSettingRefused and writes
// nothing; a file that exists but cannot be read is not written over (its TIniSaveResult);
// otherwise the result of the save.
int WriteHardwareSetting(const std::string& iniPath, const char* key, const char* value);
