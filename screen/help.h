// help.h - the help-file viewer.
#pragma once

#include <cstdint>
#include <string>

struct ufcb;

// Shows a help topic (a counted text: optional "*", the topic, optionally ","
// and a help file) on a window, skipping pages; the text the user chose goes
// into answer (a counted text of capacity 40 or more). 0 or an error number.
int showHelp(ufcb* window, const uint8_t* topic, int32_t pages, uint8_t* answer);

// The command help file, whose index of errors the status line reads.
constexpr const char COMMAND_HELP_FILE[] = "qkcmd.qkh";

// What an error number means in a line: the text the command help file's
// index of errors (topic "ERRORS") gives the error's topic "ERRnnnn", without
// the number. Empty when the file, the topic or its item is not there. The
// thread's last error (what ERR, SYSERR and SYSERR$ report) is left as it
// was.
std::string errorMeaning(int number);
