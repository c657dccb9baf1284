// cleanup.h - the registry cleanup tool: its main window, the tree items
// that delete registry entries, and its main routine.
#pragma once

#include <string>
#include <vector>

#include "regclean/framework/button.h"
#include "regclean/framework/treelist.h"
#include "regclean/framework/window.h"
#include "regclean/platform/registry.h"

// Event codes the tool's buttons send.
enum : int32_t { REMOVE_EVENT = -4498, CLOSE_EVENT = -4497 };
// The event by which the window tells, once it is up, what it could not read.
enum : int32_t { PROBLEMS_EVENT = -4496 };

// The driver whose entries the tool lists.
extern const char* const ZV_DRIVER_NAME;

// A tree item that can delete one registry key: keyName under keyPath
// (which ends with a backslash). Both are set or both are null (a group
// item, which deletes nothing). With a driver, the key is deleted only
// while its Driver value is exactly that driver (it is a data source of
// it). Answers ZafTreeItem's class ID and name.
class RegistryKeyItem : public ZafTreeItem {
public:
    RegistryKeyItem(const char* text, const char* keyPath = nullptr, const char* keyName = nullptr,
                    const char* driver = nullptr);
    RegistryKeyItem(const RegistryKeyItem& source);
    ~RegistryKeyItem() override;
    ZafWindowObject* Duplicate() override { return new RegistryKeyItem(*this); }

    // True when the key was deleted; Status() then tells why not.
    virtual bool DeleteFromRegistry();

    const char* KeyPath() const { return keyPath; }
    const char* KeyName() const { return keyName; }
    const char* Driver() const { return driver; }
    // The registry's answer to the last deletion (ERROR_SUCCESS before any),
    // and the file and reason it told with a failure to read or change it.
    long Status() const { return status; }
    const std::string& Failure() const { return failure; }

protected:
    // Heap copies, but for the tool's own places and driver name, kept as they are.
    const char* keyPath = nullptr;
    const char* keyName = nullptr;
    const char* driver = nullptr;
    long status = ERROR_SUCCESS;
    std::string failure;
};

// A key item whose entry is also listed as a value of the same name under
// valuePath (the full path of the listing key), or null; a listing value
// goes only while its data is the item's driver, when it has one.
class RegistryValueItem : public RegistryKeyItem {
public:
    RegistryValueItem(const char* text, const char* keyPath = nullptr, const char* keyName = nullptr,
                      const char* valuePath = nullptr, const char* driver = nullptr);
    RegistryValueItem(const RegistryValueItem& source);
    ~RegistryValueItem() override;
    ZafWindowObject* Duplicate() override { return new RegistryValueItem(*this); }

    // True when the key went and the listing value went with it (or was not
    // there to go), or when there was no key (or, listed beside another
    // driver, none of the driver's) and the listing value went alone; the
    // value is left alone when the key stays.
    bool DeleteFromRegistry() override;

    const char* ValuePath() const { return valuePath; }
    // Whether the listing also shows the name for another driver: a key
    // that then has no definition of the item's driver leaves its listing
    // line stale, and the line goes alone.
    void SetListedBesideOther(bool other) { listedBesideOther = other; }

private:
    const char* valuePath = nullptr;
    bool listedBesideOther = false;
};

// The main window: answers ZafWindow's class ID and name.
class CleanupWindow : public ZafWindow {
public:
    CleanupWindow();
    int HandleEvent(const ZafEvent& event) override { return cleanupEvent(event); }
    int cleanupEvent(const ZafEvent& event);
    // Rebuilds the tree from the registry, reading each file once; adds to
    // problems (when given) the files it could not read.
    void FillEntryTree(std::vector<std::string>* problems = nullptr);

    ZafButton* RemoveButton() const { return removeButton; }
    ZafButton* CloseButton() const { return closeButton; }
    ZafTreeList* EntryTree() const { return entryTree; }

private:
    // Tells the user of each problem in one message window.
    void tellProblems(const std::vector<std::string>& problems);

    ZafButton* removeButton = nullptr;
    ZafButton* closeButton = nullptr;
    ZafTreeList* entryTree = nullptr;
    // What the first filling could not read, told once the window is up.
    std::vector<std::string> startProblems;
};

// Deletes, for item and each sibling after it, the selected entries below it
// and then the item itself when it or its parent is selected; adds to
// problems (when given) what the user is to be told of the entries that stay.
void DeleteSelectedEntries(ZafTreeItem* item, bool parentSelected, std::vector<std::string>* problems = nullptr);
// The next value at index or after it under key whose data is driverName
// (exact bytes): true with its whole name in name and index on it.
bool NextDriverDataSource(RegistryKey key, unsigned& index, const char* driverName, std::string& name);
