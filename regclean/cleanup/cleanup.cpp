// cleanup.cpp - the registry cleanup tool: its main window lists the
// driver's own entry and every system data source that uses the driver,
// deletes the selected ones on "Remove" and reads the registry again;
// "Close" ends the program.
#include "regclean/cleanup/cleanup.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "regclean/framework/application.h"
#include "regclean/framework/display.h"
#include "regclean/framework/errorsystem.h"
#include "regclean/framework/event.h"
#include "regclean/framework/geometry.h"
#include "regclean/framework/messagewindow.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/window.h"

const char* const ZV_DRIVER_NAME = "Zolvane! ODBC Driver";

namespace {

const char* const DRIVERS_PATH = "Software\\ODBC\\ODBCINST.INI\\";
const char* const DRIVERS_LISTING = "Software\\ODBC\\ODBCINST.INI\\ODBC Drivers";
const char* const SOURCES_PATH = "Software\\ODBC\\ODBC.INI\\";
const char* const SOURCES_LISTING = "Software\\ODBC\\ODBC.INI\\ODBC Data Sources";
const char* const NO_ENTRIES = "No entries for Zolvane! ODBC";
const char* const TITLE = "Zolvane! Registry Cleanup";

// An item keeps the tool's own places and driver name as they are (they
// outlive every item, and a tree of many data sources would otherwise hold
// a copy of each for every row) and a heap copy of any other text.
bool isToolConstant(const char* text)
{
    for (const char* constant : {DRIVERS_PATH, DRIVERS_LISTING, SOURCES_PATH, SOURCES_LISTING, ZV_DRIVER_NAME})
        if (text == constant)
            return true;
    return false;
}

const char* keep(const char* text)
{
    return !text || isToolConstant(text) ? text : strdup(text);
}

void letGo(const char* text)
{
    if (!isToolConstant(text))
        free(const_cast<char*>(text));
}

// A hash of a name folded as strcasecmp folds it.
size_t foldedHash(const char* name)
{
    size_t hash = 14695981039346656037u;
    for (; *name; name++)
        hash = (hash ^ static_cast<size_t>(tolower(static_cast<unsigned char>(*name)))) * 1099511628211u;
    return hash;
}

// An empty open-addressed table for count entries: a power of two of
// slots, at least twice as many.
constexpr uint32_t NO_ENTRY = UINT32_MAX;

std::vector<uint32_t> emptySlots(size_t count)
{
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    return std::vector<uint32_t>(size, NO_ENTRY);
}

// The first entry in slots whose name, folded as strcasecmp folds it, is
// entry's; entry itself, which slots then hold, when there is none. The
// names lie in names at the places at(entry) gives, each ended by a NUL.
template <typename At>
uint32_t firstTwin(std::vector<uint32_t>& slots, const std::string& names, uint32_t entry, At at)
{
    const char* name = names.c_str() + at(entry);
    size_t mask = slots.size() - 1;
    for (size_t i = foldedHash(name) & mask;; i = (i + 1) & mask) {
        if (slots[i] == NO_ENTRY)
            return slots[i] = entry;
        if (strcasecmp(names.c_str() + at(slots[i]), name) == 0)
            return slots[i];
    }
}

// Opens path for writing and deletes the key or the value called name under
// it, only where its data (a key's Driver value) is guard when guard is
// given; ERROR_INVALID_HANDLE when path does not open.
long deleteUnder(const char* path, const char* name, bool value, const char* guard, std::string& why)
{
    RegistryKey key;
    if (regOpenKey(HKEY_LOCAL_MACHINE, path, KEY_WRITE, &key, &why) != ERROR_SUCCESS)
        return ERROR_INVALID_HANDLE;
    long status;
    if (value)
        status = guard ? regDeleteValueWhere(key, name, guard, &why) : regDeleteValue(key, name, &why);
    else
        status = guard ? regDeleteKeyWhere(key, name, "Driver", guard, &why) : regDeleteKey(key, name, &why);
    regCloseKey(key);
    return status;
}

ZafTreeItem* groupItem(const char* text)
{
    RegistryKeyItem* group = new RegistryKeyItem(text);
    group->SetExpandable(true);
    group->SetExpanded(true);
    return group;
}

// The file that a Remove could not change, and why.
std::string fileProblem(const std::string& why)
{
    return why + "\nNothing was removed from this file.";
}

// Adds a problem unless one already told says it (or more).
void addProblem(std::vector<std::string>* problems, const std::string& text)
{
    if (!problems)
        return;
    for (const std::string& told : *problems)
        if (told.compare(0, text.size(), text) == 0)
            return;
    problems->push_back(text);
}

// What the user is told of an entry that a Remove left in place.
void noteStatus(const RegistryKeyItem* item, std::vector<std::string>* problems)
{
    switch (item->Status()) {
    case ERROR_SUCCESS:
    case ERROR_FILE_NOT_FOUND:   // gone already: the new tree shows it
        return;
    case ERROR_INVALID_DATA:
        addProblem(problems, std::string("\"") + item->KeyName() + "\" was changed by another program and no longer uses "
                                 + item->Driver() + "; it was not removed.");
        return;
    default:
        addProblem(problems, fileProblem(item->Failure()));
    }
}

// Whether the listing key at path has a value called name.
bool listed(const char* path, const char* name)
{
    RegistryKey key;
    if (regOpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool found = false;
    std::vector<char> buffer(256);
    for (unsigned index = 0; !found; index++) {
        unsigned size = static_cast<unsigned>(buffer.size());
        long status = regEnumValue(key, index, buffer.data(), &size, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) {
            buffer.resize(buffer.size() * 2);
            index--;
            continue;
        }
        if (status != ERROR_SUCCESS)
            break;
        found = strcasecmp(buffer.data(), name) == 0;
    }
    regCloseKey(key);
    return found;
}

// The window whose Remove waits for another program, and whether its
// caption says so yet.
CleanupWindow* removing = nullptr;
bool waitShown = false;

// While a Remove waits for another program: the caption says for what, and
// what another window uncovers is painted.
void showWaiting(const char* file)
{
    if (removing && !waitShown) {
        waitShown = true;
        const char* name = strrchr(file, '/');
        // Short enough to stand whole beside the caption's boxes.
        std::string text = std::string("Waiting for another program: ") + (name ? name + 1 : file);
        removing->SetText(text.c_str());
    }
    OSMessage message;
    while (peekMessage(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        dispatchMessage(&message);
}

// Opens path for reading; a file that cannot be read is a problem to tell.
bool openForReading(const char* path, RegistryKey* key, std::vector<std::string>* problems)
{
    std::string why;
    long status = regOpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ, key, &why);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        addProblem(problems, why);
    return status == ERROR_SUCCESS;
}

}   // namespace

// ---- the registry items ----

RegistryKeyItem::RegistryKeyItem(const char* text, const char* path, const char* name, const char* owner)
    : ZafTreeItem(nullptr, nullptr, text)
{
    if (path && name) {
        keyPath = keep(path);
        keyName = keep(name);
        driver = keep(owner);
    }
}

RegistryKeyItem::RegistryKeyItem(const RegistryKeyItem& source)
    : ZafTreeItem(source), keyPath(keep(source.keyPath)), keyName(keep(source.keyName)),
      driver(keep(source.driver)), status(source.status), failure(source.failure)
{
}

RegistryKeyItem::~RegistryKeyItem()
{
    letGo(keyPath);
    letGo(keyName);
    letGo(driver);
}

bool RegistryKeyItem::DeleteFromRegistry()
{
    failure.clear();
    status = keyPath && keyName ? deleteUnder(keyPath, keyName, false, driver, failure) : ERROR_FILE_NOT_FOUND;
    return status == ERROR_SUCCESS;
}

RegistryValueItem::RegistryValueItem(const char* text, const char* path, const char* name, const char* listing,
                                     const char* owner)
    : RegistryKeyItem(text, path, name, owner), valuePath(keep(listing))
{
}

RegistryValueItem::RegistryValueItem(const RegistryValueItem& source)
    : RegistryKeyItem(source), valuePath(keep(source.valuePath)), listedBesideOther(source.listedBesideOther)
{
}

RegistryValueItem::~RegistryValueItem()
{
    letGo(valuePath);
}

bool RegistryValueItem::DeleteFromRegistry()
{
    bool keyGone = RegistryKeyItem::DeleteFromRegistry();
    // A listing line without a section of its own goes alone, and so does a
    // stale one that lists for the driver a section the tree showed as
    // another driver's (a section given to another driver after the tree
    // showed it stays, and the user is told).
    bool stale = status == ERROR_INVALID_DATA && listedBesideOther && keyName && valuePath && driver;
    if (!keyGone && !stale && (status != ERROR_FILE_NOT_FOUND || !keyName))
        return false;
    if (!valuePath)
        return keyGone;
    std::string why;
    long valueStatus = deleteUnder(valuePath, keyName, true, driver, why);
    // A listing made from the sections lost the value with the key; a line
    // that lists the key's name for another driver is not the driver's.
    if (valueStatus == ERROR_FILE_NOT_FOUND || (keyGone && valueStatus == ERROR_INVALID_DATA)
        || (stale && valueStatus != ERROR_SUCCESS))
        return keyGone;
    status = valueStatus;
    failure = why;
    return valueStatus == ERROR_SUCCESS;
}

void DeleteSelectedEntries(ZafTreeItem* item, bool parentSelected, std::vector<std::string>* problems)
{
    for (; item; item = static_cast<ZafTreeItem*>(item->Next())) {
        bool selected = item->Selected() || parentSelected;
        if (item->FirstChild())
            DeleteSelectedEntries(item->FirstChild(), selected, problems);
        if (!selected)
            continue;
        RegistryKeyItem* entry = static_cast<RegistryKeyItem*>(item);
        if (!entry->DeleteFromRegistry())
            noteStatus(entry, problems);
    }
}

namespace {

// The value at index under key: its whole name and data (to its first NUL,
// as the registry's strings end); false past the last.
bool valueAt(RegistryKey key, unsigned index, std::string& name, std::string& data)
{
    // Buffers as long as the longest value yet: no name is ever cut.
    std::vector<char> nameBuffer(128);
    std::vector<uint8_t> dataBuffer(128);
    for (;;) {
        unsigned nameSize = static_cast<unsigned>(nameBuffer.size()), dataSize = static_cast<unsigned>(dataBuffer.size());
        long status = regEnumValue(key, index, nameBuffer.data(), &nameSize, nullptr, dataBuffer.data(), &dataSize);
        if (status == ERROR_MORE_DATA) {
            nameBuffer.resize(nameBuffer.size() * 2);
            dataBuffer.resize(std::max<size_t>(dataSize, dataBuffer.size()));
            continue;
        }
        if (status != ERROR_SUCCESS)
            return false;
        name = nameBuffer.data();
        data = reinterpret_cast<const char*>(dataBuffer.data());
        return true;
    }
}

// How many values key has.
size_t valueCount(RegistryKey key)
{
    size_t count = 0;
    for (char name[1];; count++) {
        unsigned size = sizeof name;
        long status = regEnumValue(key, static_cast<unsigned>(count), name, &size, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)
            return count;
    }
}

}   // namespace

bool NextDriverDataSource(RegistryKey key, unsigned& index, const char* driverName, std::string& name)
{
    for (std::string data;; index++) {
        if (!valueAt(key, index, name, data))
            return false;
        if (data == driverName)
            return true;
    }
}

// ---- the window ----

CleanupWindow::CleanupWindow() : ZafWindow(0, 0, 450, 350)
{
    // The size is the client area's: the first sizing grows the frame around it.
    SetCoordinateKind(ZAF_PIXEL);
    AddDecorations(TITLE);
    removeButton = new ZafButton(75, 300, 125, 19, "Remove");
    removeButton->SetCoordinateKind(ZAF_PIXEL);
    removeButton->SetValue(REMOVE_EVENT);
    removeButton->SetSendValueOnSelect(true);
    Add(removeButton);
    closeButton = new ZafButton(250, 300, 125, 19, "Close");
    closeButton->SetCoordinateKind(ZAF_PIXEL);
    closeButton->SetValue(CLOSE_EVENT);
    closeButton->SetSendValueOnSelect(true);
    Add(closeButton);
    entryTree = new ZafTreeList(10, 10, 430, 280);
    entryTree->SetCoordinateKind(ZAF_PIXEL);
    entryTree->SetSelectionType(1);
    Add(entryTree);
    // The buttons keep their size 15 pixels above the bottom; the tree's
    // bottom stays 50 pixels above it while its top stays put.
    ZafGeometryManager* geometry = new ZafGeometryManager;
    for (ZafButton* button : {removeButton, closeButton}) {
        ZafAttachment* attachment = new ZafAttachment(button, ZAF_ATTACH_BOTTOM);
        attachment->SetOffset(15);
        geometry->Add(attachment);
    }
    ZafAttachment* tree = new ZafAttachment(entryTree, ZAF_ATTACH_BOTTOM);
    tree->SetOffset(50);
    tree->SetStretch(true);
    geometry->Add(tree);
    Add(geometry);
    FillEntryTree(&startProblems);
    // A file that could not be read is told once the window is up.
    if (!startProblems.empty() && eventManager) {
        ZafEvent problems(PROBLEMS_EVENT);
        problems.route = this;
        eventManager->PutEvent(problems, ZAF_QUEUE_END);
    }
    if (windowManager)
        windowManager->centerWindow(this);
}

void CleanupWindow::FillEntryTree(std::vector<std::string>* problems)
{
    // A tree filled again after a Remove keeps the place it was scrolled to.
    int top = entryTree->TopRow();
    entryTree->SetUpdatesEnabled(false);
    entryTree->DestroyOSChildren();

    // The driver: its section, else a line of its own in the listing.
    ZafTreeItem* drivers = groupItem("Drivers");
    std::string driverKey = std::string(DRIVERS_PATH) + ZV_DRIVER_NAME;
    RegistryKey key;
    bool driverShown = openForReading(driverKey.c_str(), &key, problems);
    if (driverShown)
        regCloseKey(key);
    if (driverShown || listed(DRIVERS_LISTING, ZV_DRIVER_NAME)) {
        drivers->Add(new RegistryValueItem(ZV_DRIVER_NAME, DRIVERS_PATH, ZV_DRIVER_NAME, DRIVERS_LISTING));
        entryTree->Add(drivers);
    }

    // Each data source of the driver once: a name the driver has more than
    // once (a section defined twice) is one row that says so, as its Remove
    // takes every definition.
    ZafTreeItem* sources = groupItem("System Data Sources");
    if (openForReading(SOURCES_LISTING, &key, problems)) {
        // Every listed name in one block, each ended by a NUL, with whether
        // it is the driver's; and, counted in one pass, how often each name
        // (folded as strcasecmp folds it) is the driver's and another's.
        struct Listed {
            size_t at;               // the name in the block
            uint32_t first;          // the first entry of its folded name
            uint32_t ours, others;   // on the first entry of a name: its counts
            bool mine, shown;
        };
        std::string names;
        std::vector<Listed> listing;
        listing.reserve(valueCount(key));
        std::string name, data;
        // A registry key holds fewer values than the table can number.
        for (unsigned index = 0; index < NO_ENTRY && valueAt(key, index, name, data); index++) {
            listing.push_back({names.size(), 0, 0, 0, data == ZV_DRIVER_NAME, false});
            names.append(name.c_str(), name.size() + 1);
        }
        regCloseKey(key);
        std::vector<uint32_t> slots = emptySlots(listing.size());
        auto at = [&listing](uint32_t entry) { return listing[entry].at; };
        for (uint32_t i = 0; i < listing.size(); i++) {
            listing[i].first = firstTwin(slots, names, i, at);
            Listed& first = listing[listing[i].first];
            (listing[i].mine ? first.ours : first.others)++;
        }
        for (const Listed& entry : listing) {
            Listed& first = listing[entry.first];
            if (!entry.mine || first.shown)
                continue;
            first.shown = true;
            const char* own = names.c_str() + entry.at;
            std::string text = own;
            if (first.ours > 1)
                text += " (defined " + std::to_string(first.ours) + " times)";
            auto* item = new RegistryValueItem(text.c_str(), SOURCES_PATH, own, SOURCES_LISTING, ZV_DRIVER_NAME);
            // A section of the name that another driver has: the listing's
            // line for this driver may be all there is of the driver's.
            item->SetListedBesideOther(first.others > 0);
            sources->Add(item);
        }
        // Added whole: each row added to a group the tree shows would lay
        // out and count the whole tree again.
        if (sources->FirstChild())
            entryTree->Add(sources);
    }

    // A group that found nothing is not shown.
    for (ZafTreeItem* group : {drivers, sources})
        if (!group->Parent())
            delete group;
    if (!entryTree->First())
        entryTree->Add(new RegistryValueItem(NO_ENTRIES));
    entryTree->SetUpdatesEnabled(true);
    if (top > 0)
        entryTree->ScrollToRow(top);
}

void CleanupWindow::tellProblems(const std::vector<std::string>& problems)
{
    if (problems.empty() || !zafErrorSystem)
        return;
    std::string message;
    for (const std::string& problem : problems)
        message += (message.empty() ? "" : "\n") + problem;
    zafErrorSystem->ReportError(this, TITLE, ZAF_MSG_OK, message.c_str());
}

int CleanupWindow::cleanupEvent(const ZafEvent& event)
{
    ZafEvent copy = event;
    switch (mapEventCode(this, copy)) {
    case REMOVE_EVENT: {
        // Each file is read under its lock at its first deletion and written
        // once at the end; a file that cannot be written is left as it was.
        std::vector<std::string> problems;
        removing = this;
        regSetWaitHandler(showWaiting);
        regBeginChanges();
        DeleteSelectedEntries(FirstItem(entryTree), false, &problems);
        std::vector<std::string> refused;
        std::string why;
        if (regEndChanges(&why, &refused) != ERROR_SUCCESS)
            addProblem(&problems, fileProblem(why));
        for (const std::string& reason : refused)
            addProblem(&problems, reason);
        regSetWaitHandler(nullptr);
        removing = nullptr;
        if (waitShown)
            SetText(TITLE);
        waitShown = false;
        FillEntryTree(&problems);
        tellProblems(problems);
        return REMOVE_EVENT;
    }
    case PROBLEMS_EVENT:
        tellProblems(startProblems);
        startProblems.clear();
        return PROBLEMS_EVENT;
    case CLOSE_EVENT:
        if (eventManager) {
            ZafEvent close(ZAF_EVENT_CLOSE);
            close.object = this;
            eventManager->PutEvent(close, ZAF_QUEUE_END);
        }
        return CLOSE_EVENT;
    }
    return ZafWindow::HandleEvent(event);
}

int cleanupMain(ZafApplicationObject* application)
{
    if (ZafWindowObject::windowManager)
        ZafWindowObject::windowManager->Add(new CleanupWindow);
    application->Control(0);
    return 0;
}
