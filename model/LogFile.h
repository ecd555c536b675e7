// The appended log of the program; one object, shared with every loaded library. The program
// and the libraries may write to it from more than one thread (the connection to an instrument
// runs on a worker): every line, and the header before the first one, is written under the
// log's lock, and the level switches may be read while another thread changes them.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>

class TLogFile {
public:
    explicit TLogFile(const char* path);
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Bit 0 errors, bit 1 warnings, bit 2 messages.
    virtual void SetLevel(int level);
    virtual void Error(char source, const char* text, const char* detail);
    virtual void Message(char source, const char* text, const char* detail);
    virtual void Warning(char source, const char* text, const char* detail);

    void WriteLine(char source, char level, const char* text, const char* detail);
    bool IsOpen() const { return open; }

private:
    FILE* file = nullptr;
    std::atomic<bool> errorsOn{true};
    std::atomic<bool> messagesOn{true};
    std::atomic<bool> warningsOn{true};
    bool open = false;
    bool headerWritten = false; // guarded by lock
    std::mutex lock;            // one line at a time
};

// The log that this deliverable writes to: the program sets its own object, a library the one
// the program hands over when it loads it. Null until set; logging to a null log does nothing.
TLogFile* ModelLog();
void SetModelLog(TLogFile* log);

// A stream that every error logged through a TLogFile is also written to, whatever the log's
// level and whether or not its file takes the line (an unattended run tells its failures on
// standard error: nobody watches its log, and a full disk takes none of it). Null: none.
void SetErrorEcho(FILE* stream);

// Logs through ModelLog() when one is set.
void LogError(char source, const char* text, const char* detail);
void LogWarning(char source, const char* text, const char* detail);
void LogMessage(char source, const char* text, const char* detail);
