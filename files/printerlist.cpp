// printerlist.cpp - the installed printers and PRINTER_LIST.
#include "files/printerlist.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/utils.h"
#include "core/zvalloc.h"

namespace {

// Gathers the system's printers into a vector through a callback, then turns them into a linked
// list whose nodes own heap copies of their texts, with the default printer at the head. The array
// filler builds such a list, checks the whole array against it, copies the display names and frees
// the list again. One helper forms the display names, so the default printer asked for alone gets
// the same form and the same cut as in the list.
struct FoundPrinter {
    std::string name, location;
    bool isDefault;
};

void collectPrinter(const OsPrinterInfo& printer, void* context)
{
    static_cast<std::vector<FoundPrinter>*>(context)->push_back({printer.name, printer.location, printer.isDefault});
}

std::string displayNameOf(const std::string& name, const std::string& location)
{
    std::string display = name + " @" + location;
    // The limit counts bytes and leaves one for the NUL in a buffer of PRINTER_NAME_LIMIT + 1: a
    // text of 600 bytes keeps its first 511.
    if (display.size() > PRINTER_NAME_LIMIT)
        display.resize(PRINTER_NAME_LIMIT);
    return display;
}

}  // namespace

void freePrinterList(PrinterListNode* list)
{
    while (list) {
        // The link is read before the node that holds it is freed.
        PrinterListNode* next = list->next;
        ZV_FREE(list->displayName);
        ZV_FREE(list->printerName);
        ZV_FREE(list->location);
        ZV_FREE(list->driverName);
        ZV_FREE(list);
        list = next;
    }
}

int enumeratePrinters(PrinterListNode** list)
{
    *list = nullptr;
    std::vector<FoundPrinter> found;
    if (osEnumeratePrinters(collectPrinter, &found) != 0)
        return -ERR_PRINTERS_UNLISTED;
    // The default printer leads; the others keep the system's order.
    for (size_t i = 0; i < found.size(); i++)
        if (found[i].isDefault) {
            // Copied out first, because the erase moves the later elements down over it: A, B, C
            // with B as the default becomes B, A, C.
            FoundPrinter first = found[i];
            found.erase(found.begin() + static_cast<long>(i));
            found.insert(found.begin(), first);
            break;
        }
    // tail points at the link to fill next, at first the caller's head, so nodes are appended in
    // order.
    PrinterListNode** tail = list;
    for (const FoundPrinter& printer : found) {
        auto* node = static_cast<PrinterListNode*>(ZV_CALLOC(1, sizeof(PrinterListNode)));
        if (!node) {
            freePrinterList(*list);
            *list = nullptr;
            return -ERR_PRINTERS_UNLISTED;
        }
        *tail = node;
        // The node is linked before its texts are copied, so a failed copy below releases it with
        // the rest of the list.
        tail = &node->next;
        node->displayName = ZV_STRDUP(displayNameOf(printer.name, printer.location).c_str());
        node->printerName = ZV_STRDUP(printer.name.c_str());
        node->location = ZV_STRDUP(printer.location.c_str());
        node->driverName = ZV_STRDUP("");
        if (!node->displayName || !node->printerName || !node->location || !node->driverName) {
            freePrinterList(*list);
            *list = nullptr;
            return -ERR_PRINTERS_UNLISTED;
        }
    }
    return static_cast<int>(found.size());
}

int getProfileDefaultPrinter(char* name, char* displayName)
{
    char location[PRINTER_NAME_LIMIT + 1];
    if (!osDefaultPrinter(name, PRINTER_NAME_LIMIT + 1, location, sizeof location))
        return ERR_NO_DEFAULT_PRINTER;
    copyTextBounded(displayName, displayNameOf(name, location).c_str(), PRINTER_NAME_LIMIT + 1);
    return 0;
}

int fillPrinterList(dictEntry* array)
{
    PrinterListNode* printers = nullptr;
    int found = enumeratePrinters(&printers);
    if (found < 0)
        return found;
    uint8_t* data;
    int32_t size, count;
    dictEntryData(array, &data, &size, &count);
    int result = found;
    // Two bytes of an element are not available to the text: with size 20 a name of 18 bytes
    // passes, one of 19 gives -256.
    for (const PrinterListNode* node = printers; node; node = node->next)
        if (static_cast<int64_t>(strlen(node->displayName)) > size - 2)
            result = -256;
    // A name that does not fit outranks too few elements, and either one leaves the array
    // untouched.
    if (result == found && count < found)
        result = -found;
    if (result == found) {
        int i = 0;
        for (const PrinterListNode* node = printers; node; node = node->next, i++) {
            uint8_t* element = data + static_cast<int64_t>(i) * size;
            int length = static_cast<int>(strlen(node->displayName));
            setCountedLength(element, length);
            memcpy(countedBytes(element), node->displayName, static_cast<size_t>(length));
        }
    }
    freePrinterList(printers);
    return result;
}
