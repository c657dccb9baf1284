// zvregclean.cpp - the entry of the registry cleanup tool: sets up the
// framework's foundations (locale, data manager, internationalisation,
// search path) and takes them down again in order.
#include <clocale>
#include <cstdlib>

#include "regclean/framework/codeset.h"
#include "regclean/framework/data.h"
#include "regclean/framework/files.h"

int main(int argc, char** argv)
{
    // The user's locale answers the Windows [Intl] settings and code page.
    setlocale(LC_ALL, "");
    zafDataManager = new ZafDataManager;
    I18nInitialize(nullptr);
    char* program = argc > 0 ? LocalToIso(argv[0], nullptr, 0, true) : nullptr;
    zafSearchPath = new ZafSearchPath(program, true);
    free(program);

    delete zafSearchPath;
    zafSearchPath = nullptr;
    NotifyI18n(true);
    delete zafDataManager;
    zafDataManager = nullptr;
    return 0;
}
