// data.h - data objects: named values shared by several users, which tell
// their users when they change; records of data objects and the data manager.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "regclean/framework/element.h"

using ZafNotifyFunction = void (*)(ZafElement* observer, uint32_t flags);

// The slots a table of n entries has: room for one entry and the terminator
// at first (most data objects have a single user, and a tree of many items
// holds one table for each), then multiples of 5.
inline int zafTableSlots(int n)
{
    return n + 1 <= 2 ? 2 : (n + 1 + 4) / 5 * 5;
}

// Room for one more entry and the terminator in a table of n entries (null
// while empty): a copy with more slots whenever the n + 1 entries need them.
// The observer table and the internationalisation callbacks grow so.
template <typename Entry>
void zafGrowTable(Entry*& table, int n)
{
    int slots = zafTableSlots(n + 1);
    if (table && zafTableSlots(n) == slots)
        return;
    auto* grown = static_cast<Entry*>(calloc(static_cast<size_t>(slots), sizeof(Entry)));
    if (!grown)
        abort();
    if (table)
        memcpy(grown, table, static_cast<size_t>(n) * sizeof(Entry));
    free(table);
    table = grown;
}

// Appends entry to the n entries of a table that ends with end, unless an
// entry the same (by same) stands in it already; answers whether it did.
template <typename Entry, typename Same>
bool zafAppendOnce(Entry*& table, int n, const Entry& entry, const Entry& end, Same same)
{
    for (int i = 0; i < n; i++)
        if (same(table[i], entry))
            return false;
    zafGrowTable(table, n);
    table[n] = entry;
    table[n + 1] = end;
    return true;
}

// The observer table is both the list of parties to tell about changes and
// the list of users of the data object: an owner deletes a shared data object
// only when its table has become empty.
class ZafChangeNotifier {
public:
    struct Entry {
        ZafElement* observer;
        ZafNotifyFunction callback;
        uint32_t flags;
    };

    ZafChangeNotifier() = default;
    ZafChangeNotifier(const ZafChangeNotifier&) : ZafChangeNotifier() {}
    ZafChangeNotifier& operator=(const ZafChangeNotifier&) = delete;
    virtual ~ZafChangeNotifier();
    virtual uint32_t SetNotificationFlags(ZafElement* observer, uint32_t flags);
    virtual uint32_t SetNotifyState(uint32_t state) { return notifyState = state; }

    ZafElement* AddNotification(ZafElement* observer, ZafNotifyFunction callback, uint32_t flags);
    // Answers the observer now standing where the entry was, null at the end
    // and when the table is gone.
    ZafElement* SubtractNotification(ZafElement* observer, ZafNotifyFunction callback);
    int NotificationCount() const;
    // 1 when nothing was done (no table, or no state bit above bit 0), else 0.
    int Notify(ZafElement* observer);
    uint32_t NotifyState() const { return notifyState; }

private:
    uint32_t notifyState = 3;
    Entry* table = nullptr;   // ended by an entry whose observer is null
};

class ZafData : public ZafElement, public ZafChangeNotifier {
public:
    ZafData();
    ZafData(const ZafData& source);
    ~ZafData() override;
    ZAF_CLASS_IDENTITY;

    virtual ZafData* Duplicate() = 0;
    using ZafElement::GetObject;
    virtual void Clear() = 0;
    virtual int Event(int eventType) { return eventType; }

    int BeginUpdate() { return ++updateCount; }
    // Notifies every observer when the outermost update ends and notify is set.
    int EndUpdate(bool notify);
    int Error() const { return error; }
    int SetError(int value) { return error = value; }
    bool Destroyable() const { return destroyable; }
    bool SetDestroyable(bool flag) { return destroyable = flag; }
    // Owned by nobody else: no observer holds it and it may be destroyed.
    bool Unused() const { return destroyable && NotificationCount() == 0; }

private:
    int error = 0;
    int updateCount = 0;
    bool destroyable = true;
    void SetUniqueName();
};

// Deletes the data object when no one else holds it; either way the pointer
// becomes null.
template <typename Data>
void zafDropData(Data*& data)
{
    if (data && data->Unused())
        delete data;
    data = nullptr;
}

// A data object holding other data objects. Destroying a record deletes the
// children that no one else holds.
class ZafDataRecord : public ZafData {
public:
    ZafDataRecord() = default;
    // A copy owns copies of the source's children.
    ZafDataRecord(const ZafDataRecord& source);
    ~ZafDataRecord() override;
    ZAF_CLASS_IDENTITY;

    ZafData* Duplicate() override { return new ZafDataRecord(*this); }
    // The record itself or the first child (searched in depth) that matches;
    // the record becomes a user of the child through which it was found.
    ZafElement* GetObject(const char* stringID) override;
    ZafElement* GetObject(ZafNumberID numberID) override;
    void Clear() override {}
    virtual ZafData* Add(ZafData* object, ZafData* position = nullptr);
    virtual ZafData* Subtract(ZafData* object);

    ZafData* First() const { return static_cast<ZafData*>(children.First()); }
    int Count() const { return children.Count(); }
    static ZafData* NextChild(ZafData* child) { return static_cast<ZafData*>(child->Next()); }

protected:
    ZafElementList children;
    void CopyChildren(const ZafDataRecord& source);

private:
    ZafElement* FoundIn(ZafData* child, ZafElement* found);
    // GetObject by either kind of ID: the record itself, else what a child finds.
    template <typename ID>
    ZafElement* FindByID(ID id);
};

class ZafDataManager : public ZafDataRecord {
public:
    ZAF_CLASS_IDENTITY;
    // Any object of the name; callers test its class with ClassCast.
    ZafData* GetData(const char* stringID, const char* className, ZafClassID classID);
};

// The application's data manager; null before the application creates it.
extern ZafDataManager* zafDataManager;
