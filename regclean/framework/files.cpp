// files.cpp - binary and disk files, the search path and the file-name functions.
#include "regclean/framework/files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "regclean/framework/codeset.h"
#include "regclean/framework/zafstring.h"

// Builds and splits path names, moves typed values to and from binary files, and finds a disk file
// along a list of folders. The typed Read and Write calls rest on the virtual ReadData, WriteData
// and Seek, so a subclass supplies the bytes and this code the layout; ZafDiskFile does so over a
// C stream. A failure stays in the file's error field and later successes do not clear it. The
// ZafDiskFile constructor reads this pointer when a bare name does not open, so a path set later
// does not help files already constructed.
ZafSearchPath* zafSearchPath = nullptr;

// ---- file names ----

static bool isSeparator(const char* p)
{
    const char* separator = DirectorySeparator();
    return strncmp(p, separator, strlen(separator)) == 0;
}

// Cuts name at its last dot, then appends extension with or without a leading dot: "a.txt" becomes
// "a.dat" from "dat" and from ".dat". A null extension leaves "a", an empty one "a.".
void ChangeExtension(char* name, int size, const char* extension)
{
    if (!name)
        return;
    for (int i = static_cast<int>(strlen(name)) - 1; i >= 0; i--) {
        // A dot in a folder name is no extension, so the backward search ends at the separator.
        if (isSeparator(name + i))
            break;
        if (name[i] == '.') {
            name[i] = '\0';
            break;
        }
    }
    if (!extension)
        return;
    int length = static_cast<int>(strlen(name));
    // The size test keeps room for the dot and its terminator. A name such as "a..", cut to "a."
    // above, gets no second dot.
    if (extension[0] != '.' && (length == 0 || name[length - 1] != '.') && length < size - 1) {
        name[length++] = '.';
        name[length] = '\0';
    }
    zafStrCopy(name + length, extension, size - length);
}

void MakeFullPath(char* out, int size, const char* directory, const char* file, const char* extension)
{
    if (!out || size <= 0)
        return;
    if (directory != out)
        zafStrCopy(out, directory, size);
    int length = static_cast<int>(strlen(out));
    const char* separator = DirectorySeparator();
    int sepLength = static_cast<int>(strlen(separator));
    // An empty directory gets no separator, which would turn a relative name into one from the
    // root. "C:" gets none either, so "C:" and "f" give "C:f".
    if (length > 0 && out[length - 1] != ':' &&
        !(length >= sepLength && strcmp(out + length - sepLength, separator) == 0))
        zafStrCopy(out + length, separator, size - length);
    length = static_cast<int>(strlen(out));
    if (file)
        zafStrCopy(out + length, file, size - length);
    if (extension)
        ChangeExtension(out, size, extension);
}

// Either output may be null, and each is cut to its size. With "/" as separator, "a/b" gives "a"
// and "b", "/b" gives "/" and "b", and "C:b" gives "C:" and "b"; a bare name gives an empty
// folder.
void SplitPath(const char* path, char* directoryOut, int directorySize, char* fileOut, int fileSize)
{
    if (!path)
        path = "";
    const char* separator = DirectorySeparator();
    int sepLength = static_cast<int>(strlen(separator));
    int length = static_cast<int>(strlen(path));
    int lastSeparator = -1, lastColon = -1;
    for (int i = 0; i < length; i++) {
        if (isSeparator(path + i))
            lastSeparator = i;
        else if (path[i] == ':')
            lastColon = i;
    }
    int directoryEnd;    // characters of the folder part
    int fileStart;
    if (lastSeparator >= 0) {
        // "C:" + separator, and a path that starts with a separator, keep it.
        bool keep = lastSeparator == 0 || (lastSeparator == 2 && path[1] == ':');
        directoryEnd = keep ? lastSeparator + sepLength : lastSeparator;
        fileStart = lastSeparator + sepLength;
    } else if (lastColon >= 0) {
        directoryEnd = fileStart = lastColon + 1;
    } else {
        directoryEnd = fileStart = 0;
    }
    if (directoryOut) {
        int n = std::min(directoryEnd, directorySize - 1);
        // A size of 0 makes n -1, and then not even a terminator is written.
        if (n >= 0) {
            memcpy(directoryOut, path, n);
            directoryOut[n] = '\0';
        }
    }
    if (fileOut) {
        int end = fileStart;
        // A '~' ends the file name unless it is the first character of the whole path: "f.txt~1"
        // gives "f.txt".
        while (path[end] && !(path[end] == '~' && end > 0))
            end++;
        int n = std::min(end - fileStart, fileSize - 1);
        if (n >= 0) {
            memcpy(fileOut, path + fileStart, n);
            fileOut[n] = '\0';
        }
    }
}

// ---- typed reads and writes ----

int ZafBinaryFile::Read(void* buffer, int size, int count)
{
    if (size <= 0 || count <= 0)
        return 0;
    return ReadData(buffer, size * count);
}

int ZafBinaryFile::Write(const void* buffer, int size, int count)
{
    if (size <= 0 || count <= 0)
        return 0;
    return WriteData(buffer, size * count);
}

// The length of a counted string, -1 (error 16) when no header could be read.
int ZafBinaryFile::ReadHeader(bool& wide)
{
    uint16_t header = 0;
    if (ReadData(&header, 2) != 2) {
        error = ZAF_FILE_ERROR_READ;
        return -1;
    }
    wide = header & 0x8000;
    return header & 0x7fff;
}

// Needs room for length + 1 bytes in buffer and returns the bytes taken from the file, so three
// 16-bit characters give 6. A short read keeps and terminates what arrived and sets the error.
int ZafBinaryFile::ReadCharacters(char* buffer, int length, bool wide)
{
    int got = 0;
    if (wide) {
        for (int i = 0; i < length; i++) {
            uint16_t c;
            if (ReadData(&c, 2) != 2)
                break;
            buffer[got++] = static_cast<char>(c & 0xff);
        }
    } else {
        // A negative answer from ReadData counts as nothing read, because got is the index of the
        // terminator below.
        got = std::max(ReadData(buffer, length), 0);
    }
    buffer[got] = '\0';
    if (got < length)
        error = ZAF_FILE_ERROR_READ;
    return got * (wide ? 2 : 1);
}

int ZafBinaryFile::Read(char* buffer, int maximumLength)
{
    if (!buffer)
        return 0;
    // Emptied before the header is read, so a failed or refused read leaves an empty string. A
    // size of 0 leaves no byte to write.
    if (maximumLength != 0)
        buffer[0] = '\0';
    bool wide = false;
    int length = ReadHeader(wide);
    // An empty string still used its 2 header bytes; a failed header gives 0.
    if (length <= 0)
        return length < 0 ? 0 : 2;
    if (maximumLength < 0 || length + 1 > maximumLength) {
        error = ZAF_FILE_ERROR_READ;
        // Stepping back over the header lets the caller read the same string again with a larger
        // buffer.
        Seek(-2, SEEK_CUR);
        return -1;
    }
    return 2 + ReadCharacters(buffer, length, wide);
}

int ZafBinaryFile::Read(char** text)
{
    *text = nullptr;
    bool wide = false;
    int length = ReadHeader(wide);
    if (length <= 0)
        return length < 0 ? 0 : 2;
    *text = static_cast<char*>(malloc(length + 1));
    if (!*text)
        abort();
    return 2 + ReadCharacters(*text, length, wide);
}

int ZafBinaryFile::Write(const char* text)
{
    // The header holds 15 bits of length: a longer text is cut.
    size_t length = text ? std::min(strlen(text), static_cast<size_t>(0x7fff)) : 0;
    // The length is at most 0x7fff, so bit 15 stays clear and ReadHeader reports 8-bit characters.
    // Null text is written like an empty one, as a header of 0.
    uint16_t header = static_cast<uint16_t>(length);
    int written = WriteData(&header, 2);
    if (length)
        written += WriteData(text, static_cast<int>(length));
    return written;
}

// For a normal value the two words are (sign, e + 1022, fraction of 2m - 1)
// with value = m * 2^e, 0.5 <= m < 1: the IEEE 754 bits themselves, which
// also carry subnormal, infinite and not-a-number values through unchanged.
// Zero, negative zero too, is two zero words.
int ZafBinaryFile::Write(double value)
{
    uint64_t bits = 0;
    // Negative zero compares equal to 0 and so keeps the zero bits, while a not-a-number compares
    // unequal and is copied. 1.0 gives the words 0x3ff00000 and 0.
    if (value != 0)
        memcpy(&bits, &value, sizeof bits);
    return Write(static_cast<uint32_t>(bits >> 32)) + Write(static_cast<uint32_t>(bits));
}

int ZafBinaryFile::Read(double& value)
{
    uint32_t high = 0, low = 0;
    int n = Read(high) + Read(low);
    // Masking the sign bit turns a stored negative zero, high word 0x80000000, into plain zero as
    // well.
    uint64_t bits = (high & 0x7fffffff) == 0 && low == 0 ? 0 : (static_cast<uint64_t>(high) << 32) | low;
    memcpy(&value, &bits, sizeof value);
    return n;
}

// ---- disk files ----

static void modeText(uint16_t mode, char text[8])
{
    // The first match wins, READWRITE before CREATE before APPEND, so mode 0x26 gives "r+be". "r+"
    // needs an existing file, while "w+" empties one.
    const char* base = mode & ZAF_FILE_READWRITE ? "r+" : mode & ZAF_FILE_CREATE ? "w+" : mode & ZAF_FILE_APPEND ? "a+" : "r";
    // Every file opens with close-on-exec ("e"); text and binary are one on Linux.
    snprintf(text, 8, "%s%se", base, mode & ZAF_FILE_BINARY ? "b" : "");
}

ZafDiskFile::ZafDiskFile(const char* name, uint16_t fileMode) : ZafBinaryFile(fileMode), fileName(zafStrDup(name))
{
    char file[ZAF_MAX_PATH];
    SplitPath(name, nullptr, 0, file, sizeof file);
    SetStringID(file);
    if (mode & ZAF_FILE_NO_OPEN)
        return;
    if (!name) {
        error = ZAF_FILE_ERROR_NO_NAME;
        return;
    }
    char modeString[8];
    modeText(mode, modeString);
    stream = zafFOpen(name, modeString);
    // A name with a colon or a separator already says where the file is, so just a bare name is
    // tried in the other folders.
    if (!stream && zafSearchPath && !strchr(name, ':') && !strstr(name, DirectorySeparator())) {
        for (ZafElement* e = zafSearchPath->First(); e && !stream; e = e->Next()) {
            char path[ZAF_MAX_PATH];
            MakeFullPath(path, sizeof path, static_cast<ZafPathElement*>(e)->Directory(), name, nullptr);
            if ((stream = zafFOpen(path, modeString))) {
                free(fileName);
                // FileName() then tells the path that did open, not the name asked for.
                fileName = zafStrDup(path);
            }
        }
    }
    if (!stream)
        error = ZAF_FILE_ERROR_OPEN;
}

ZafDiskFile::~ZafDiskFile()
{
    if (stream && !(mode & ZAF_FILE_KEEP_OPEN))
        fclose(stream);
    free(fileName);
}

long ZafDiskFile::Size()
{
    if (!stream)
        return -1;
    // The size is found by seeking to the end, so the position is saved and put back for the next
    // read or write.
    long at = ftell(stream);
    fseek(stream, 0, SEEK_END);
    long size = ftell(stream);
    fseek(stream, at, SEEK_SET);
    return size;
}

int ZafDiskFile::Seek(long offset, int origin)
{
    int result = stream ? fseek(stream, offset, origin) : -1;
    if (result != 0)
        error = ZAF_FILE_ERROR_SEEK;
    return result;
}

long ZafDiskFile::Tell()
{
    return stream ? ftell(stream) : -1;
}

int ZafDiskFile::ReadData(void* buffer, int size)
{
    if (!stream) {
        error = ZAF_FILE_ERROR_READ;
        return 0;
    }
    if (size <= 0)
        return 0;
    int n = static_cast<int>(fread(buffer, 1, size, stream));
    // The end of the file gives a short count without an error here; ReadHeader and ReadCharacters
    // turn a short count into one.
    if (ferror(stream))
        error = ZAF_FILE_ERROR_READ;
    return n;
}

int ZafDiskFile::WriteData(const void* buffer, int size)
{
    if (size <= 0)
        return 0;
    int n = stream ? static_cast<int>(fwrite(buffer, 1, size, stream)) : 0;
    if (n < size)
        error = ZAF_FILE_ERROR_WRITE;
    return n;
}

// ---- search path ----

ZafPathElement::ZafPathElement(const char* folder, const char* origin)
{
    zafStrCopy(directory, folder, sizeof directory);
    SetStringID(origin);
}

ZafSearchPath::ZafSearchPath(const char* programPath, bool useCurrentDirectory)
{
    char folder[ZAF_MAX_PATH];
    // ZafDiskFile takes the first folder in which the name opens, so the order of these Add calls
    // is the order of preference.
    if (useCurrentDirectory && zafGetCwd(folder, sizeof folder))
        Add(new ZafPathElement(folder, "cwd"), nullptr);
    if (programPath) {
        // Up to the last separator; the whole text when there is none.
        const char* separator = DirectorySeparator();
        const char* last = nullptr;
        for (const char* p = strstr(programPath, separator); p; p = strstr(p + 1, separator))
            last = p;
        int length = last ? static_cast<int>(last - programPath) : static_cast<int>(strlen(programPath));
        // The size counts the terminator, hence length + 1: "/opt/app/tool" has its last separator
        // at 8 and gives "/opt/app".
        zafStrCopy(folder, programPath, std::min(length + 1, static_cast<int>(sizeof folder)));
        Add(new ZafPathElement(folder, "pwd"), nullptr);
    }
    AddEnvironmentPath("ZAF_PATH");
}

bool ZafSearchPath::AddEnvironmentPath(const char* variable)
{
    const char* value = zafGetEnv(variable);
    if (!value)
        return false;
    char entries[1024];
    // The loop overwrites each ';', so it works on a copy and leaves the environment's own text
    // alone. Text past 1023 characters is dropped.
    zafStrCopy(entries, value, sizeof entries);
    // An empty entry at the end adds nothing, but one before it adds an empty folder: "a;" makes
    // one element, "a;;b" three.
    for (char* entry = entries; *entry;) {
        char* end = strchr(entry, ';');
        if (end)
            *end = '\0';
        Add(new ZafPathElement(entry, variable), nullptr);
        if (!end)
            break;
        entry = end + 1;
    }
    return true;
}
