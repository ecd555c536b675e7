/*
 * Turns the process arguments into one command-line text and cuts such a text back into tokens,
 * then reads the tokens as options. CommandLineText quotes arguments so that TCommandLine::Next,
 * which cuts a writable buffer in place, gives each one back as a single token.
 * TCommandLineOptions::Take is fed the tokens one at a time and keeps state between calls: an
 * option name puts its option into waiting, and a later token fills the first waiting option.
 * WriteHardwareSetting checks a value's characters before it writes it into the hardware section
 * of a settings file.
 */
#include "app/CommandLine.h"

#include <cstring>

#include "app/base/TraceFileNames.h"
#include "model/Ini.h"

TCommandLine::TCommandLine(char* text) : Start(text), Position(text) {}

char* TCommandLine::Next() {
    // A cursor built over a null text returns null at once; otherwise each call resumes where the
    // previous one stopped.
    if (!Position) return nullptr;
    while (*Position == ' ') ++Position;
    if (*Position == '\0') return nullptr;
    char* token = Position;
    if (*Position == '"') {
        ++Position;
        // A doubled quote is one quote of the token's text, not its end.
        while (*Position != '\0' && (*Position != '"' || Position[1] == '"')) Position += *Position == '"' ? 2 : 1;
        if (*Position == '"') ++Position; // the token keeps its closing quote
    } else {
        while (*Position != '\0' && *Position != ' ') ++Position;
    }
    // The delimiter becomes the token's end mark and is stepped over, so the next call starts
    // after it; at the end of the text Position stays on the end mark and every later call returns
    // null.
    if (*Position != '\0') *Position++ = '\0';
    return token;
}

std::string CommandLineText(int argc, const char* const* argv) {
    std::string text;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        if (i > 0) text += ' ';
        // An empty argument is quoted because Next skips blanks and would otherwise drop it;
        // written as "" it comes back as one token.
        const bool quote = arg[0] == '\0' || std::strpbrk(arg, " \"") != nullptr;
        if (!quote) {
            text += arg;
            continue;
        }
        text += '"';
        for (const char* p = arg; *p; ++p) {
            text += *p;
            // Each quote is doubled, so an argument a"b is written as "a""b", which Next keeps as
            // one token.
            if (*p == '"') text += '"';
        }
        text += '"';
    }
    return text;
}

std::vector<std::string> CommandLineTokens(const std::string& text) {
    // Next writes end marks into its text, so it works on a copy with a terminator; each token is
    // copied into a string before the buffer goes away.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    TCommandLine line(buffer.data());
    std::vector<std::string> tokens;
    while (const char* token = line.Next()) tokens.emplace_back(token);
    return tokens;
}

void TCommandLineOptions::Clear() { *this = TCommandLineOptions(); }

TCommandLineStep TCommandLineOptions::Take(const char* token) {
    TCommandLineStep step;
    // A null token has no effect and an empty text.
    if (!token) return step;
    TCommandLineOption* named = nullptr;
    if (std::strcmp(token, "-n") == 0)
        named = &PortName;
    else if (std::strcmp(token, "-p") == 0)
        named = &PortSpeed;
    else if (std::strcmp(token, "-s") == 0)
        named = &Value;
    else if (std::strcmp(token, "-h") == 0)
        named = &Caption;
    // A name is checked before any waiting option, so with -n -p x both options wait and x goes to
    // PortName, the first in the order below; the next token goes to PortSpeed.
    if (named) {
        named->State = 1;
        return step;
    }

    struct TWaiting {
        TCommandLineOption* option;
        TCommandLineEffect effect;
    };
    const TWaiting waiting[] = {
        {&PortName, cePortName}, {&PortSpeed, cePortSpeed}, {&Value, ceNone}, {&Caption, ceCaption}};
    // The order of this array decides which waiting option takes the value when several of them
    // wait.
    for (const TWaiting& w : waiting) {
        if (w.option->State != 1) continue;
        const std::string value = StripOpenFileQuotes(token);
        w.option->State = 2;
        w.option->Value = value.c_str();
        step.Effect = w.effect;
        // The value of -s is stored in Value but gives no effect and no text.
        step.Text = w.effect == ceCaption ? "OTDR " + value : value;
        if (w.effect == ceNone) step.Text.clear();
        return step;
    }

    // The comparison is exact, so /auto in lower case is opened as a file name.
    step.Effect = std::strcmp(token, "/AUTO") == 0 ? ceAutoStart : ceOpenFile;
    if (step.Effect == ceOpenFile) step.Text = token;
    return step;
}

bool AsksAutoStart(const std::vector<std::string>& tokens) {
    TCommandLineOptions options;
    options.Clear();
    // The scan starts at 1 to skip the program path; with the tokens prog -h /AUTO the result is
    // false, because /AUTO becomes the caption.
    for (size_t i = 1; i < tokens.size(); ++i)
        if (options.Take(tokens[i].c_str()).Effect == ceAutoStart) return true;
    return false;
}

bool IsSafeSettingValue(const char* value) {
    if (!value) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p; ++p) {
        // Bytes from 0x80 upward pass, so UTF-8 text is accepted.
        if (*p < 0x20 || *p == 0x7F || *p == '[' || *p == '=') return false;
    }
    return true;
}

int WriteHardwareSetting(const std::string& iniPath, const char* key, const char* value) {
    if (!IsSafeSettingValue(value)) return kSettingRefused;
    TIni ini(iniPath.c_str());
    // A settings file that is there but cannot be read would lose every other key.
    if (int refused = ini.LoadForUpdate()) return refused;
    ini.WriteString("hardware", "port_type", "tcpS");
    ini.WriteString("hardware", key, value);
    // The link's address and TCP port are kept twice: the port dialog shows tcp_ip and tcp_port.
    if (std::strcmp(key, "port_name") == 0) ini.WriteString("hardware", "tcp_ip", value);
    if (std::strcmp(key, "port_speed") == 0) ini.WriteString("hardware", "tcp_port", value);
    return ini.Save();
}
