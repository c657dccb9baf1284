// zvregclean.cpp - the process entry of the registry cleanup tool: the
// user's locale, then WinMain with the command line as one text.
#include <clocale>
#include <string>

#include "regclean/framework/application.h"

int main(int argc, char** argv)
{
    // The user's locale answers the Windows [Intl] settings and code page.
    setlocale(LC_ALL, "");
    std::string line;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            line += ' ';
        std::string word = argv[i];
        bool quote = word.empty() || word.find_first_of(" \t") != std::string::npos;
        line += quote ? '"' + word + '"' : word;
    }
    return WinMain(nullptr, nullptr, line.c_str(), 0);
}
