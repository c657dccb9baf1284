// registry.h - the registry as the cleanup tool reads and changes it. The
// only keys it touches are where Linux ODBC keeps the same data:
// HKEY_LOCAL_MACHINE\Software\ODBC\ODBCINST.INI is unixODBC's system
// odbcinst.ini and ...\ODBC.INI its system odbc.ini (in the folder that
// ODBCSYSINI names, else unixODBC's own); a key under them is a section, a
// value an entry. The keys "ODBC Drivers" and "ODBC Data Sources" are the
// sections of those names where a file has them (with entries: unixODBC
// does not tell an empty section from a missing one); otherwise a view made from
// the file: every driver section is a value of "ODBC Drivers" (data
// "Installed"), every data-source section a value of "ODBC Data Sources"
// whose data is its Driver entry; a file's listing section is followed by
// such values for the sections beyond those its lines list with the same
// data (one line for each).
// A section defined twice gives two values. Names compare without regard to
// case. A key opened on a file reads the file once and answers from that
// copy; a change reads the file again under its lock and edits its lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OSRegistryKey;
using RegistryKey = OSRegistryKey*;
extern const RegistryKey HKEY_LOCAL_MACHINE;

// Answers of the registry functions.
enum : long {
    ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_ACCESS_DENIED = 5, ERROR_INVALID_HANDLE = 6,
    ERROR_INVALID_DATA = 13,   // the entry no longer has the data a change asks for
    ERROR_WRITE_FAULT = 29, ERROR_READ_FAULT = 30, ERROR_LOCK_VIOLATION = 33,
    ERROR_MORE_DATA = 234, ERROR_NO_MORE_ITEMS = 259,
};
// Access asked for when a key is opened; deleting needs KEY_WRITE.
enum : unsigned { KEY_READ = 0x20019, KEY_WRITE = 0x20006 };
// The kind of every value: a string.
enum : unsigned { REG_SZ = 1 };

// Every function that reads or changes a file tells, in why (when given),
// the file and the reason of a failure to read or change it, as text.
long regOpenKey(RegistryKey parent, const char* path, unsigned access, RegistryKey* result,
                std::string* why = nullptr);
long regCloseKey(RegistryKey key);
// The value at index: its name into name (nameSize characters with the
// terminator; answered without it) and its data into data (dataSize bytes;
// answered with the terminator). ERROR_MORE_DATA when either does not fit,
// ERROR_NO_MORE_ITEMS past the last. type and data may be null.
long regEnumValue(RegistryKey key, unsigned index, char* name, unsigned* nameSize, unsigned* type,
                  uint8_t* data, unsigned* dataSize);
// A key with sections under it is not deleted (ERROR_ACCESS_DENIED), nor a
// derived view's key or value. Deleting a key deletes its section's header
// and entries, every definition of it; deleting a value deletes its lines;
// every other byte of the file stays.
long regDeleteKey(RegistryKey key, const char* subKey, std::string* why = nullptr);
long regDeleteValue(RegistryKey key, const char* name, std::string* why = nullptr);
// The same, only for the definitions of subKey whose value valueName has
// exactly data, and for the values called name whose data is exactly data:
// ERROR_INVALID_DATA when there are some but none has that data.
long regDeleteKeyWhere(RegistryKey key, const char* subKey, const char* valueName, const char* data,
                       std::string* why = nullptr);
long regDeleteValueWhere(RegistryKey key, const char* name, const char* data, std::string* why = nullptr);
// Changes between these two calls go to each file at once: the file is
// read under its advisory lock at its first change, which it keeps until
// regEndChanges writes it; alone, each change is written at once. Answers
// the first failure of writing. A deletion that unixODBC would read as a
// change to another section (a line both sections hold in its two readings
// of odbc.ini) or that would leave a file it reads nothing of is given back
// before the writing, and refused (when given) says so for each, with the
// file; alone, such a deletion answers ERROR_ACCESS_DENIED.
void regBeginChanges();
long regEndChanges(std::string* why = nullptr, std::vector<std::string>* refused = nullptr);
// Called now and then, with the file's path, while a change waits for
// another program (its lock on the file, its writing of it) longer than a
// moment; null: no one is told.
void regSetWaitHandler(void (*handler)(const char* file));
