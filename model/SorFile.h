// The little-endian byte stream through which every SOR block is read and written, with a
// running CRC-16/CCITT-FALSE and a sticky status code.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/SorString.h"

class TCRC {
public:
    // Folds count bytes into crc (polynomial 0x1021, MSB first, no reflection, no final XOR)
    // and returns the new value.
    uint16_t Update(uint16_t& crc, const void* bytes, uint64_t count) const;
};

// Status codes of TSorFile::status.
enum TSorFileStatus : int32_t {
    sfOk = 0,
    sfOpenFailed = 1,
    sfReadError = 2,
    sfEndOfData = 3,
    sfSeekError = 5,
    sfTellError = 6,
    sfWriteError = 7,
};

class TSorFile {
public:
    enum Mode : int32_t { mdDisk = 1, mdMemory = 2, mdCount = 3 };

    // Mode string: 'v'/'V' counting sink, 'm'/'M' memory buffer, anything else a disk file
    // opened with the mode string as given ("rb", "wb").
    TSorFile(const char* path, const char* mode);
    // Disk mode on a stream the caller opened for writing; the stream is closed by Close or by
    // the destructor.
    explicit TSorFile(FILE* stream);
    ~TSorFile();
    TSorFile(const TSorFile&) = delete;
    TSorFile& operator=(const TSorFile&) = delete;

    uint16_t WriteShort(const int16_t* v);
    uint16_t WriteWord(const uint16_t* v);
    uint16_t WriteLong(const int32_t* v);
    uint16_t WriteLong(const uint32_t* v);
    // The most units (bytes, or 16-bit units of a wide string) a string read takes, terminator
    // included; a longer text is written cut to one unit less, so that it reads back whole
    // with every field after it in place.
    static constexpr int kMaxStringUnits = 1024;

    uint16_t WriteString(const TString& s);
    uint16_t WriteWideString(const TwString& s);
    void WriteFixedString(const TString& s, uint32_t n);
    void WriteFixedChars(const void* bytes, uint64_t n);

    void ReadShort(int16_t* v);
    void ReadWord(uint16_t* v);
    void ReadLong(int32_t* v);
    void ReadLong(uint32_t* v);
    void ReadString(TString& s);
    void ReadWideString(TwString& s);
    void ReadFixedString(TString& s, uint32_t n);
    // The n destination bytes that the data does not hold (the end of the data, a read error)
    // are set to 0.
    void ReadBytes(void* dest, uint64_t n);

    void Seek(uint64_t offset);
    uint64_t GetPosition();
    // Memory mode: the buffer holds n bytes (the first min(n, size) kept, new bytes zero).
    void Resize(uint64_t n);
    // Memory mode: room for n more bytes after the position, so that a writer that knows how
    // much it will write fills the buffer without moving it; size and contents do not change.
    void Reserve(uint64_t n);

    // Memory mode: replaces the buffer with a copy of n bytes and moves to offset 0.
    void LoadBytes(const void* data, uint64_t n);

    // Flushes and closes a disk file; a failure sets status 7. Returns true only when every
    // write reached the file and the close succeeded (a seek cannot hide an earlier failed
    // write). The destructor closes a file that is still open.
    bool Close();
    bool WriteFailed() const { return writeFailed; }
    // The errno value of the first failed write or close (EIO when the system gave none); 0
    // while none failed.
    int WriteError() const { return writeError; }

    // Bytes between the position and the end of the data that can still be read (disk: the
    // file's size when it was opened; memory: the buffer's size), or up to the read limit when
    // one is set and it is nearer. Readers check counts from the file against it before they
    // allocate anything.
    uint64_t Remaining();
    // Sets the offset where the block being read ends (0 clears it).
    void SetReadLimit(uint64_t end) { readLimit = end; }
    uint64_t GetReadLimit() const { return readLimit; }
    // Size of the readable data: the disk file's size when opened for reading, or the memory
    // buffer's size.
    uint64_t DataSize() const;

    bool IsOpen() const { return mode != mdDisk || file != nullptr; }

    // Fields read directly by the blocks, the trace container and the owner of a memory buffer.
    FILE* file = nullptr;
    TCRC crcObject;
    char* path = nullptr;
    uint64_t position = 0;
    int32_t mode = mdDisk;
    uint8_t* buffer = nullptr;
    uint64_t size = 0;
    uint16_t crc = 0xFFFF;
    int32_t status = sfOk;

private:
    uint16_t WriteRaw(const void* bytes, uint64_t n);
    // A text of count units of unitBytes each (1 or 2), cut to fit a read, and a zero unit.
    uint16_t WriteTerminated(const void* units, uint64_t count, uint32_t unitBytes);
    // Records a failed write or close: status 7, and the first failure's errno value.
    void FailWrite(int error);
    void ReadNumber(void* dest, uint32_t n);
    // Reads one byte/unit for the string readers; false at the end of the data.
    bool ReadUnit(void* dest, uint32_t n);
    // Disk mode: false, with the status set, when nothing can be read (no file: 2; an earlier
    // read reached the end: 3).
    bool DiskReadable();
    // Disk mode: reads up to n bytes, the count read; a read error sets status 2.
    size_t DiskRead(void* dest, uint64_t n);
    // Memory mode: how many of n bytes can be taken from the position (fewer, with status 3,
    // at the end of the buffer).
    uint64_t MemoryTake(uint64_t n);
    // Memory mode: a buffer of n bytes (at least size) that holds the size bytes of data.
    void Reallocate(uint64_t n);

    uint64_t capacity = 0; // bytes allocated for the memory buffer (at least size)
    uint64_t fileSize = 0;
    uint64_t readLimit = 0;
    bool writeFailed = false;
    int writeError = 0;
};
