// data.cpp - change notification, data objects, data records and the data
// manager.
#include "regclean/framework/data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps a table of observers for each data object, which serves both to announce changes and to
// count users. A change goes out when the outermost EndUpdate, or a direct call, runs Notify,
// which calls the observers whose flags meet the notify state. A record links data objects as
// children and searches them in depth; a lookup that succeeds through a child enters the record in
// that child's table. The record's destructor takes this entry out again and unlinks children that
// still have other users.
ZafDataManager* zafDataManager = nullptr;

// ---- change notification ----

ZafChangeNotifier::~ZafChangeNotifier()
{
    free(table);
}

int ZafChangeNotifier::NotificationCount() const
{
    int n = 0;
    if (table)
        while (table[n].observer)
            n++;
    return n;
}

ZafElement* ZafChangeNotifier::AddNotification(ZafElement* observer, ZafNotifyFunction callback, uint32_t flags)
{
    if (!observer)
        return nullptr;
    auto same = [](const Entry& a, const Entry& b) { return a.observer == b.observer && a.callback == b.callback; };
    // One observer may stand here with several callbacks, but a repeated pair changes nothing, so
    // the flags given first stay.
    zafAppendOnce(table, NotificationCount(), Entry{observer, callback, flags}, Entry{nullptr, nullptr, 0}, same);
    return observer;
}

ZafElement* ZafChangeNotifier::SubtractNotification(ZafElement* observer, ZafNotifyFunction callback)
{
    int n = NotificationCount();
    int i = 0;
    while (i < n && !(table[i].observer == observer && (!callback || table[i].callback == callback)))
        i++;
    if (i == n)
        return nullptr;
    if (n == 1) {
        free(table);
        table = nullptr;
        return nullptr;
    }
    // The terminator moves too: with n = 3 and i = 1 two entries shift down, the last observer and
    // the end mark.
    memmove(&table[i], &table[i + 1], (n - i) * sizeof(Entry));
    return table[i].observer;
}

uint32_t ZafChangeNotifier::SetNotificationFlags(ZafElement* observer, uint32_t flags)
{
    for (int i = 0; table && table[i].observer; i++)
        if (table[i].observer == observer) {
            table[i].flags = flags;
            return flags;
        }
    return 0;
}

int ZafChangeNotifier::Notify(ZafElement* observer)
{
    uint32_t state = notifyState;
    // Bit 0 alone starts nothing. The initial state 3 gives mask 2, so an entry with flags 3 is
    // called with 2.
    uint32_t mask = state & ~1u;
    if (!table || mask == 0)
        return 1;
    // A callback that changes this object again is not told about it.
    notifyState = 0;
    for (int i = 0; table && table[i].observer; i++) {
        // Copied because the callback may add or subtract entries, which can move or free the
        // table; the loop condition rereads the table for the same reason.
        Entry e = table[i];
        if ((!observer || e.observer == observer) && e.callback && (e.flags & mask))
            e.callback(e.observer, mask);
    }
    // Bit 2 lasts for one round: state 6 runs with mask 6 and leaves 2. A state set by a callback
    // is overwritten here.
    notifyState = state & ~4u;
    return 0;
}

// ---- data objects ----

ZAF_CLASS(ZafData, 3100, ZafElement)

// "ZafData0", "ZafData1", ...: every data object starts with a name of its own.
void ZafData::SetUniqueName()
{
    static int32_t counter = 0;
    static char name[32];
    snprintf(name, sizeof name, "ZafData%d", static_cast<int>(counter));
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1);
    if (counter < 0)
        counter = 0;
    SetStringID(name);
}

ZafData::ZafData()
{
    SetUniqueName();
}

ZafData::ZafData(const ZafData& source) : ZafElement(source), ZafChangeNotifier()
{
    // The copy gets its own name and an empty observer table, since the observers use the source.
    SetUniqueName();
}

ZafData::~ZafData() = default;

int ZafData::EndUpdate(bool notify)
{
    --updateCount;
    if (updateCount == 0 && notify)
        Notify(nullptr);
    return updateCount;
}

// ---- records ----

ZAF_CLASS(ZafDataRecord, 3117, ZafData)

ZafDataRecord::ZafDataRecord(const ZafDataRecord& source) : ZafData(source)
{
    CopyChildren(source);
}

// Two records never reach one chain of children: a copy holds copies.
void ZafDataRecord::CopyChildren(const ZafDataRecord& source)
{
    for (ZafData* child = source.First(); child; child = NextChild(child))
        if (ZafData* copy = child->Duplicate())
            Add(copy);
}

ZafDataRecord::~ZafDataRecord()
{
    for (ZafData* child = First(); child;) {
        // Read before the child can be unlinked from the list.
        ZafData* following = NextChild(child);
        child->SubtractNotification(this, nullptr);
        if (child->NotificationCount() != 0)
            children.Subtract(child);   // another user keeps it alive
        child = following;
    }
}

ZafElement* ZafDataRecord::FoundIn(ZafData* child, ZafElement* found)
{
    // The null callback makes the record a user that Notify passes over. In nested records each
    // level enters itself in its own child.
    if (found)
        child->AddNotification(this, nullptr, 3);
    return found;
}

template <typename ID>
ZafElement* ZafDataRecord::FindByID(ID id)
{
    // Qualified to test the record's own ID; the virtual call would come back here.
    if (ZafElement::GetObject(id))
        return this;
    for (ZafData* child = First(); child; child = NextChild(child))
        if (ZafElement* found = child->GetObject(id))
            return FoundIn(child, found);
    return nullptr;
}

ZafElement* ZafDataRecord::GetObject(const char* stringID)
{
    return FindByID(stringID);
}

ZafElement* ZafDataRecord::GetObject(ZafNumberID numberID)
{
    return FindByID(numberID);
}

ZafData* ZafDataRecord::Add(ZafData* object, ZafData* position)
{
    if (!object)
        return nullptr;
    return static_cast<ZafData*>(position ? children.Add(object, position) : children.Add(object));
}

ZafData* ZafDataRecord::Subtract(ZafData* object)
{
    if (!object)
        return nullptr;
    object->SubtractNotification(this, nullptr);
    return static_cast<ZafData*>(children.Subtract(object));
}

// ---- data manager ----

ZAF_CLASS(ZafDataManager, 3118, ZafDataRecord)

ZafData* ZafDataManager::GetData(const char* stringID, const char*, ZafClassID)
{
    return static_cast<ZafData*>(GetObject(stringID));
}
