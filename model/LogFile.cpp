/*
 * Appends levelled log lines to one file per TLogFile, writing a dashed, timestamped header once
 * before the first line. The free LogError, LogWarning and LogMessage calls are routed to the
 * single model log that the program installs. Error text can also be echoed to a process-wide
 * stream, whether or not error logging is on.
 */
#include "model/LogFile.h"

#include <ctime>

namespace {
TLogFile* g_modelLog = nullptr;
std::atomic<FILE*> g_errorEcho{nullptr};
const char kDashes[] = "-------------------------------------------------------------"; // 61
} // namespace

TLogFile::TLogFile(const char* path) {
    // Append mode keeps earlier contents. A null path or a failed open leaves the object silent,
    // because WriteLine then returns at once.
    file = path ? std::fopen(path, "a") : nullptr;
    open = file != nullptr;
}

TLogFile::~TLogFile() {
    if (file) std::fclose(file);
}

void TLogFile::SetLevel(int level) {
    // Bit 1 enables errors, bit 2 warnings and bit 4 messages; for example, level 5 turns on
    // errors and messages only.
    errorsOn = (level & 1) != 0;
    warningsOn = (level & 2) != 0;
    messagesOn = (level & 4) != 0;
}

void TLogFile::Error(char source, const char* text, const char* detail) {
    // The echo runs before the level test and outside the lock, so errors reach it even when error
    // logging is off.
    if (FILE* echo = g_errorEcho.load()) {
        std::fprintf(echo, "%c E\t %s %s\n", source, text ? text : "", detail ? detail : "");
        std::fflush(echo);
    }
    if (errorsOn) WriteLine(source, 'E', text, detail);
}

void TLogFile::Message(char source, const char* text, const char* detail) {
    if (messagesOn) WriteLine(source, 'M', text, detail);
}

void TLogFile::Warning(char source, const char* text, const char* detail) {
    if (warningsOn) WriteLine(source, 'W', text, detail);
}

void TLogFile::WriteLine(char source, char level, const char* text, const char* detail) {
    if (!open || !file) return;
    // The lock keeps the one-time header and each line whole when several threads log.
    std::lock_guard<std::mutex> guard(lock);
    if (!headerWritten) {
        std::time_t now = std::time(nullptr);
        char when[64] = "\n";
        ctime_r(&now, when); // ends with its own newline
        std::fprintf(file, "%s\n%s%s\n", kDashes, when, kDashes);
        headerWritten = true;
    }
    // Each line holds the source character, the level letter (E, W or M), a tab, then the text and
    // detail, with null strings printed as empty. Flushing after every line keeps the lines
    // already written if the program stops.
    std::fprintf(file, "%c %c\t %s %s\n", source, level, text ? text : "", detail ? detail : "");
    std::fflush(file);
}

void SetErrorEcho(FILE* stream) { g_errorEcho.store(stream); }

TLogFile* ModelLog() { return g_modelLog; }
// The log is only stored, not owned; while it is null, the Log functions do nothing.
void SetModelLog(TLogFile* log) { g_modelLog = log; }

void LogError(char source, const char* text, const char* detail) {
    if (g_modelLog) g_modelLog->Error(source, text, detail);
}
void LogWarning(char source, const char* text, const char* detail) {
    if (g_modelLog) g_modelLog->Warning(source, text, detail);
}
void LogMessage(char source, const char* text, const char* detail) {
    if (g_modelLog) g_modelLog->Message(source, text, detail);
}
