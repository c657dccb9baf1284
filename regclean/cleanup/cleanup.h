// cleanup.h - the registry cleanup tool: its main window, the tree items
// that delete registry entries, and its main routine.
#pragma once

#include "regclean/framework/button.h"
#include "regclean/framework/treelist.h"
#include "regclean/framework/window.h"
#include "regclean/platform/registry.h"

class ZafApplicationObject;

// Event codes the tool's buttons send.
enum : int32_t { REMOVE_EVENT = -4498, CLOSE_EVENT = -4497 };

// The driver whose entries the tool lists.
extern const char* const ZV_DRIVER_NAME;

// A tree item that can delete one registry key: keyName under keyPath
// (which ends with a backslash). Both are set or both are null (a group
// item, which deletes nothing). Answers ZafTreeItem's class ID and name.
class RegistryKeyItem : public ZafTreeItem {
public:
    RegistryKeyItem(const char* text, const char* keyPath = nullptr, const char* keyName = nullptr);
    RegistryKeyItem(const RegistryKeyItem& source);
    ~RegistryKeyItem() override;
    ZafWindowObject* Duplicate() override { return new RegistryKeyItem(*this); }

    // True when the key was deleted.
    virtual bool DeleteFromRegistry();

    const char* KeyPath() const { return keyPath; }
    const char* KeyName() const { return keyName; }

protected:
    char* keyPath = nullptr;
    char* keyName = nullptr;
};

// A key item whose entry is also listed as a value of the same name under
// valuePath (the full path of the listing key), or null.
class RegistryValueItem : public RegistryKeyItem {
public:
    RegistryValueItem(const char* text, const char* keyPath = nullptr, const char* keyName = nullptr,
                      const char* valuePath = nullptr);
    RegistryValueItem(const RegistryValueItem& source);
    ~RegistryValueItem() override;
    ZafWindowObject* Duplicate() override { return new RegistryValueItem(*this); }

    // True when the key went and the listing value went with it (or was not
    // there to go); the value is left alone when the key stays.
    bool DeleteFromRegistry() override;

    const char* ValuePath() const { return valuePath; }

private:
    char* valuePath = nullptr;
};

// The main window: answers ZafWindow's class ID and name.
class CleanupWindow : public ZafWindow {
public:
    CleanupWindow();
    int HandleEvent(const ZafEvent& event) override { return cleanupEvent(event); }
    int cleanupEvent(const ZafEvent& event);
    // Rebuilds the tree from the registry.
    void FillEntryTree();

    ZafButton* RemoveButton() const { return removeButton; }
    ZafButton* CloseButton() const { return closeButton; }
    ZafTreeList* EntryTree() const { return entryTree; }

private:
    ZafButton* removeButton = nullptr;
    ZafButton* closeButton = nullptr;
    ZafTreeList* entryTree = nullptr;
};

// Deletes, for item and each sibling after it, the selected entries below it
// and then the item itself when it or its parent is selected.
void DeleteSelectedEntries(ZafTreeItem* item, bool parentSelected);
// The next value at index or after it under key whose data is driverName
// (exact bytes): true with its name in buffer and index on it. Values whose
// name or data do not fit 128 bytes are passed over.
bool NextDriverDataSource(RegistryKey key, unsigned& index, const char* driverName, char* buffer, int size);

// The tool's main routine: the main window under the application's event loop; answers 0.
int cleanupMain(ZafApplicationObject* application);
