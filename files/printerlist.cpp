// printerlist.cpp - the printers a program lists with PRINTER_LIST.
#include "files/printerlist.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "files/fileos.h"

const char* printerListPath = OS_PRINTCAP_PATH;

// The longest display name kept.
#define PRINTER_DISPLAY_LIMIT 511

// The display name of a printer: its name and where it is.
static void collectPrinter(const char* name, const char* location, void* context)
{
    std::string display = std::string(name) + " @" + location;
    if (display.size() > PRINTER_DISPLAY_LIMIT)
        display.resize(PRINTER_DISPLAY_LIMIT);
    auto* printers = static_cast<std::vector<std::string>*>(context);
    // The user's default printer leads the list.
    if (strcmp(name, osDefaultPrinterName()) == 0)
        printers->insert(printers->begin(), display);
    else
        printers->push_back(display);
}

int fillPrinterList(dictEntry* array)
{
    std::vector<std::string> printers;
    if (osEnumeratePrinters(printerListPath, collectPrinter, &printers) != 0) {
        // The system's reason stays for SYSERR; the program sees the file layer's number.
        setLastOsError(osGetLastError());
        return -ERR_OS_OTHER;
    }
    uint8_t* data;
    int32_t size, count;
    dictEntryData(array, &data, &size, &count);
    int32_t found = static_cast<int32_t>(printers.size());
    for (const std::string& name : printers)
        if (static_cast<int64_t>(name.size()) > size - 2)
            return -256;
    if (count < found)
        return -found;
    for (int32_t i = 0; i < found; i++) {
        uint8_t* element = data + static_cast<int64_t>(i) * size;
        setCountedLength(element, static_cast<int>(printers[i].size()));
        memcpy(countedBytes(element), printers[i].data(), printers[i].size());
    }
    return found;
}
