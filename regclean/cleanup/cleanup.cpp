// cleanup.cpp - the registry cleanup tool: its main window lists the
// driver's own entry and every system data source that uses the driver,
// deletes the selected ones on "Remove" and reads the registry again;
// "Close" ends the program.
#include "regclean/cleanup/cleanup.h"

#include <cstdlib>
#include <cstring>

#include "regclean/framework/application.h"
#include "regclean/framework/display.h"
#include "regclean/framework/geometry.h"
#include "regclean/framework/windowmanager.h"

const char* const ZV_DRIVER_NAME = "Zolvane! ODBC Driver";

namespace {

const char* const DRIVERS_PATH = "Software\\ODBC\\ODBCINST.INI\\";
const char* const SOURCES_PATH = "Software\\ODBC\\ODBC.INI\\";
const char* const SOURCES_LISTING = "Software\\ODBC\\ODBC.INI\\ODBC Data Sources";
const char* const NO_ENTRIES = "No entries for Zolvane! ODBC";
constexpr int PATH_SIZE = 512;
constexpr unsigned VALUE_SIZE = 128;

char* copyOf(const char* text)
{
    return text ? strdup(text) : nullptr;
}

// Copies text into a buffer of PATH_SIZE bytes, cut to fit.
void setPath(char* buffer, const char* a, const char* b = "")
{
    snprintf(buffer, PATH_SIZE, "%s%s", a, b);
}

// Opens path for writing and deletes the key or the value called name under
// it; ERROR_INVALID_HANDLE when path does not open.
long deleteUnder(const char* path, const char* name, bool value)
{
    RegistryKey key;
    if (regOpenKey(HKEY_LOCAL_MACHINE, path, KEY_WRITE, &key) != ERROR_SUCCESS)
        return ERROR_INVALID_HANDLE;
    long status = value ? regDeleteValue(key, name) : regDeleteKey(key, name);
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

}   // namespace

// ---- the registry items ----

RegistryKeyItem::RegistryKeyItem(const char* text, const char* path, const char* name)
    : ZafTreeItem(nullptr, nullptr, text)
{
    if (path && name) {
        keyPath = copyOf(path);
        keyName = copyOf(name);
    }
}

RegistryKeyItem::RegistryKeyItem(const RegistryKeyItem& source)
    : ZafTreeItem(source), keyPath(copyOf(source.keyPath)), keyName(copyOf(source.keyName))
{
}

RegistryKeyItem::~RegistryKeyItem()
{
    free(keyPath);
    free(keyName);
}

bool RegistryKeyItem::DeleteFromRegistry()
{
    return keyPath && keyName && deleteUnder(keyPath, keyName, false) == ERROR_SUCCESS;
}

RegistryValueItem::RegistryValueItem(const char* text, const char* path, const char* name, const char* listing)
    : RegistryKeyItem(text, path, name), valuePath(copyOf(listing))
{
}

RegistryValueItem::RegistryValueItem(const RegistryValueItem& source)
    : RegistryKeyItem(source), valuePath(copyOf(source.valuePath))
{
}

RegistryValueItem::~RegistryValueItem()
{
    free(valuePath);
}

bool RegistryValueItem::DeleteFromRegistry()
{
    if (!RegistryKeyItem::DeleteFromRegistry())
        return false;
    if (!valuePath)
        return true;
    long status = deleteUnder(valuePath, keyName, true);
    // A listing made from the sections lost the value with the key.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

void DeleteSelectedEntries(ZafTreeItem* item, bool parentSelected)
{
    for (; item; item = static_cast<ZafTreeItem*>(item->Next())) {
        bool selected = item->Selected() || parentSelected;
        if (item->FirstChild())
            DeleteSelectedEntries(item->FirstChild(), selected);
        if (selected)
            static_cast<RegistryKeyItem*>(item)->DeleteFromRegistry();
    }
}

bool NextDriverDataSource(RegistryKey key, unsigned& index, const char* driverName, char* buffer, int size)
{
    for (;; index++) {
        char name[VALUE_SIZE];
        uint8_t data[VALUE_SIZE];
        unsigned nameSize = VALUE_SIZE, dataSize = VALUE_SIZE, type = 0;
        long status = regEnumValue(key, index, name, &nameSize, &type, data, &dataSize);
        // A value too long for the buffers is no data source of the driver:
        // it is passed over, and the ones after it are still looked at.
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            return false;
        if (strcmp(reinterpret_cast<const char*>(data), driverName) != 0)
            continue;
        snprintf(buffer, static_cast<size_t>(size), "%s", name);
        return true;
    }
}

// ---- the window ----

CleanupWindow::CleanupWindow() : ZafWindow(0, 0, 450, 350)
{
    // The size is the client area's: the first sizing grows the frame around it.
    SetCoordinateKind(ZAF_PIXEL);
    AddDecorations("Zolvane! Registry Cleanup");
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
    FillEntryTree();
    if (windowManager)
        windowManager->centerWindow(this);
}

void CleanupWindow::FillEntryTree()
{
    char keyPath[PATH_SIZE], name[PATH_SIZE], fullPath[PATH_SIZE];
    entryTree->SetUpdatesEnabled(false);
    entryTree->DestroyOSChildren();

    ZafTreeItem* drivers = groupItem("Drivers");
    setPath(keyPath, DRIVERS_PATH);
    setPath(name, ZV_DRIVER_NAME);
    setPath(fullPath, keyPath, name);
    RegistryKey key;
    if (regOpenKey(HKEY_LOCAL_MACHINE, fullPath, KEY_READ, &key) == ERROR_SUCCESS) {
        setPath(fullPath, keyPath, "ODBC Drivers");
        drivers->Add(new RegistryValueItem(name, keyPath, name, fullPath));
        entryTree->Add(drivers);
        regCloseKey(key);
    }

    ZafTreeItem* sources = groupItem("System Data Sources");
    setPath(keyPath, SOURCES_PATH);
    setPath(fullPath, SOURCES_LISTING);
    if (regOpenKey(HKEY_LOCAL_MACHINE, fullPath, KEY_READ, &key) == ERROR_SUCCESS) {
        for (unsigned index = 0; NextDriverDataSource(key, index, ZV_DRIVER_NAME, name, PATH_SIZE); index++) {
            sources->Add(new RegistryValueItem(name, keyPath, name, fullPath));
            entryTree->Add(sources);
        }
        regCloseKey(key);
    }

    // A group that found nothing is not shown.
    for (ZafTreeItem* group : {drivers, sources})
        if (!group->Parent())
            delete group;
    if (!entryTree->First())
        entryTree->Add(new RegistryValueItem(NO_ENTRIES));
    entryTree->SetUpdatesEnabled(true);
}

int CleanupWindow::cleanupEvent(const ZafEvent& event)
{
    ZafEvent copy = event;
    switch (mapEventCode(this, copy)) {
    case REMOVE_EVENT:
        DeleteSelectedEntries(FirstItem(entryTree), false);
        FillEntryTree();
        return REMOVE_EVENT;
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
