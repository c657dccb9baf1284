// files.h - the framework's own files: typed reads and writes over four
// primitives, a disk file that is looked for along the search path, and the
// file-name functions.
//
// Layout of the typed values (little-endian, as the processor's order):
//   integer        1, 2 or 4 bytes
//   counted string 2-byte header: bits 0-14 the length in characters, bit 15
//                  set for 16-bit characters (a reader keeps the low byte of
//                  each); then the characters. Written with 8-bit characters.
//   real           two 4-byte words: high word (sign, 11-bit exponent, top 20
//                  fraction bits) first, then the low 32 fraction bits
#pragma once

#include <cstdint>
#include <cstdio>

#include "regclean/framework/element.h"

// Open modes.
enum : uint16_t {
    ZAF_FILE_READWRITE = 0x02, ZAF_FILE_CREATE = 0x04, ZAF_FILE_APPEND = 0x08, ZAF_FILE_BINARY = 0x20,
    ZAF_FILE_TEXT = 0x40, ZAF_FILE_NO_OPEN = 0x80, ZAF_FILE_KEEP_OPEN = 0x8000,
};
// Errors of a file.
enum {
    ZAF_FILE_ERROR_NO_NAME = 2, ZAF_FILE_ERROR_OPEN = 14, ZAF_FILE_ERROR_SEEK = 15, ZAF_FILE_ERROR_READ = 16,
    ZAF_FILE_ERROR_WRITE = 17,
};
enum { ZAF_MAX_PATH = 256 };

class ZafBinaryFile : public ZafElement {
public:
    explicit ZafBinaryFile(uint16_t mode) : mode(mode) {}

    virtual long Size() = 0;
    virtual int Seek(long offset, int origin) = 0;
    virtual long Tell() = 0;
    virtual int ReadData(void* buffer, int size) = 0;
    virtual int WriteData(const void* buffer, int size) = 0;

    int Read(void* buffer, int size, int count);
    // A new heap string (free it); stays null for length 0 and a failed header.
    int Read(char** text);
    // maximumLength counts the terminator. A length the buffer cannot hold is
    // refused (error 16, answer -1, the position back before the header);
    // -1 gives no bound and is refused the same way for any text.
    int Read(char* buffer, int maximumLength);
    int Read(double& value);
    int Read(int32_t& value) { return ReadData(&value, 4); }
    int Read(uint32_t& value) { return ReadData(&value, 4); }
    int Read(int16_t& value) { return ReadData(&value, 2); }
    int Read(uint16_t& value) { return ReadData(&value, 2); }
    int Read(int8_t& value) { return ReadData(&value, 1); }
    int Read(uint8_t& value) { return ReadData(&value, 1); }
    int Write(const void* buffer, int size, int count);
    int Write(const char* text);
    int Write(double value);
    int Write(int32_t value) { return WriteData(&value, 4); }
    int Write(uint32_t value) { return WriteData(&value, 4); }
    int Write(int16_t value) { return WriteData(&value, 2); }
    int Write(uint16_t value) { return WriteData(&value, 2); }
    int Write(int8_t value) { return WriteData(&value, 1); }
    int Write(uint8_t value) { return WriteData(&value, 1); }

    int Error() const { return error; }
    int SetError(int value) { return error = value; }
    uint16_t Mode() const { return mode; }

protected:
    int error = 0;
    uint16_t mode;

private:
    int ReadHeader(bool& wide);
    int ReadCharacters(char* buffer, int length, bool wide);
};

class ZafDiskFile : public ZafBinaryFile {
public:
    // Opens name, else (a name without folder) the same name along the search path.
    ZafDiskFile(const char* name, uint16_t mode);
    ~ZafDiskFile() override;

    long Size() override;
    int Seek(long offset, int origin) override;
    long Tell() override;
    int ReadData(void* buffer, int size) override;
    int WriteData(const void* buffer, int size) override;
    const char* FileName() const { return fileName; }

private:
    char* fileName = nullptr;
    FILE* stream = nullptr;
};

class ZafPathElement : public ZafElement {
public:
    ZafPathElement(const char* directory, const char* origin);
    const char* Directory() const { return directory; }

private:
    char directory[ZAF_MAX_PATH];   // a longer folder is cut to 255 characters
};

class ZafSearchPath : public ZafElementList {
public:
    // The current folder ("cwd"), the program's folder ("pwd") and the
    // entries of ZAF_PATH, in that order.
    ZafSearchPath(const char* programPath, bool useCurrentDirectory);
    // One element per ";"-separated entry; false when the variable is unset.
    bool AddEnvironmentPath(const char* variable);
};

// The application's search path; null before it creates one.
extern ZafSearchPath* zafSearchPath;

// name (a buffer of size bytes) with its extension changed or dropped (null).
void ChangeExtension(char* name, int size, const char* extension);
void MakeFullPath(char* out, int size, const char* directory, const char* file, const char* extension);
void SplitPath(const char* path, char* directoryOut, int directorySize, char* fileOut, int fileSize);
