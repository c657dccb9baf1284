// oslibrary.cpp - native libraries through the dynamic loader.
#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "core/platform/platform.h"

void* osLoadLibrary(const char* name)
{
    // The loader takes an empty name for the running program itself: an
    // empty name names no library.
    if (!name || !name[0])
        return nullptr;
    // Symbols are bound at load, so a library that lacks one fails here and
    // not in the middle of a call.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    size_t length = strlen(name);
    if (!library && length > 4 && strcasecmp(name + length - 4, ".dll") == 0) {
        std::string shared(name, length - 4);
        shared += ".so";
        library = dlopen(shared.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    return library;
}

void* osLibrarySymbol(void* library, const char* name)
{
    return library ? dlsym(library, name) : nullptr;
}

void osFreeLibrary(void* library)
{
    if (library)
        dlclose(library);
}
