// Data objects: unique names, the observer table, notification, records and
// the data manager.
#include <cstring>
#include <string>
#include <vector>

#include "regcleantest.h"
#include "regclean/framework/stringdata.h"

namespace {

// A plain data object for the tests.
struct Value : ZafData {
    int value = 0;
    Value() = default;
    // Only value is copied here. What ZafData's copy constructor takes over is its own choice: the
    // numeric ID comes along, but the copy gets a new string ID.
    Value(const Value& source) : ZafData(source), value(source.value) {}
    ZafData* Duplicate() override { return new Value(*this); }
    void Clear() override { Set(0); }
    // The change sits between BeginUpdate and EndUpdate(true), so a lone Set notifies once, after
    // value is already new. Inside an outer BeginUpdate or a running notification it stays silent.
    void Set(int v)
    {
        BeginUpdate();
        value = v;
        EndUpdate(true);
    }
};

struct Observer : ZafElement {
    std::vector<uint32_t> flags;
};

// The cast is unchecked, so this callback may only be registered together with an Observer. One
// entry is pushed per call, which lets flags.size() count the notifications.
void record(ZafElement* observer, uint32_t flags)
{
    static_cast<Observer*>(observer)->flags.push_back(flags);
}
void other(ZafElement*, uint32_t) {}

// Changes the data object it observes again, from inside the notification.
Value* changed = nullptr;
// changed must point to the observed object before the first notification. Each call raises the
// value by one, so this would recurse without end if the object notified again from within a
// notification.
void changeAgain(ZafElement* observer, uint32_t flags)
{
    record(observer, flags);
    changed->Set(changed->value + 1);
}

using DataObject = FrameworkTest;

TEST_F(DataObject, NamesAreUniqueAndACopyGetsItsOwn)
{
    Value a, b;
    std::string na = a.StringID(), nb = b.StringID();
    ASSERT_EQ(na.rfind("ZafData", 0), 0u);
    // The prefix "ZafData" has 7 characters and the rest is a running number. Only the distance
    // from the first number is checked, since earlier objects also use numbers up: if a is 12, b
    // is 13 and the copy 14.
    int first = std::stoi(na.substr(7));
    EXPECT_EQ(nb, "ZafData" + std::to_string(first + 1));
    a.SetNumericID(4);
    Value copy(a);
    EXPECT_EQ(std::string(copy.StringID()), "ZafData" + std::to_string(first + 2));
    EXPECT_EQ(copy.NumericID(), 4);
    EXPECT_TRUE(copy.IsA(ZafData::classID));
    EXPECT_TRUE(copy.IsA("ZafData"));
    EXPECT_TRUE(copy.IsA("ZafElement"));
    EXPECT_FALSE(copy.IsA(ZafDataRecord::classID));
}

TEST_F(DataObject, ObserverTableKeepsOneEntryPerObserverAndCallback)
{
    Value v;
    Observer o;
    v.AddNotification(&o, record, 2);
    v.AddNotification(&o, record, 2);
    EXPECT_EQ(v.NotificationCount(), 1);
    // The same observer with another callback is a separate entry, so the count rises to 2.
    v.AddNotification(&o, other, 2);
    EXPECT_EQ(v.NotificationCount(), 2);
    EXPECT_EQ(v.SetNotificationFlags(&o, 6), 6u);
    Observer stranger;
    // An observer without an entry gets 0 and no entry is made for it.
    EXPECT_EQ(v.SetNotificationFlags(&stranger, 6), 0u);
}

TEST_F(DataObject, TableGrowsPastFourEntriesAndShrinksToNothing)
{
    Value v;
    // The vector gets its full size at once because the table keeps the addresses of its elements;
    // growing it later could move them.
    std::vector<Observer> observers(12);
    for (auto& o : observers)
        v.AddNotification(&o, record, 2);
    EXPECT_EQ(v.NotificationCount(), 12);
    v.Set(1);
    for (auto& o : observers)
        EXPECT_EQ(o.flags, std::vector<uint32_t>{2});
    // Removing an entry answers the observer that now stands in its place.
    EXPECT_EQ(v.SubtractNotification(&observers[3], nullptr), &observers[4]);
    // The twelfth entry was the last, so no observer moves into its place and the answer is null.
    EXPECT_EQ(v.SubtractNotification(&observers[11], record), nullptr);
    for (int i = 0; i < 12; i++)
        if (i != 3 && i != 11)
            v.SubtractNotification(&observers[i], nullptr);
    EXPECT_EQ(v.NotificationCount(), 0);
    // With no entries left there is no one to tell, and Notify answers 1.
    EXPECT_EQ(v.Notify(nullptr), 1);
}

TEST_F(DataObject, NestedUpdatesNotifyOnceAtTheOutermostEnd)
{
    Value v;
    Observer o;
    v.AddNotification(&o, record, 2);
    v.BeginUpdate();
    v.BeginUpdate();
    // This closes only the inner of two levels, so nothing is sent although true is passed. The
    // next EndUpdate(true) closes the outer level and sends one notification for both.
    v.EndUpdate(true);
    EXPECT_TRUE(o.flags.empty());
    v.EndUpdate(true);
    EXPECT_EQ(o.flags, std::vector<uint32_t>{2});
    v.BeginUpdate();
    v.EndUpdate(false);
    EXPECT_EQ(o.flags.size(), 1u);
}

TEST_F(DataObject, ACallbackThatChangesTheObjectIsNotToldAgain)
{
    Value v;
    Observer o;
    changed = &v;
    v.AddNotification(&o, changeAgain, 2);
    // Set(1) notifies, the callback sets 2, and that inner Set reaches no callback. The result is
    // value 2 with a single recorded call, and the notify state is back at 3 afterwards.
    v.Set(1);
    EXPECT_EQ(v.value, 2);
    EXPECT_EQ(o.flags.size(), 1u);
    EXPECT_EQ(v.NotifyState(), 3u);
}

TEST_F(DataObject, NotifyOfOneObserverOnlyAndFlagsDecide)
{
    Value v;
    Observer a, b, c;
    v.AddNotification(&a, record, 2);
    v.AddNotification(&b, record, 2);
    v.AddNotification(&c, record, 1);   // shares no bit with the state's mask
    EXPECT_EQ(v.Notify(&a), 0);
    EXPECT_EQ(a.flags.size(), 1u);
    EXPECT_TRUE(b.flags.empty());
    v.Notify(nullptr);
    EXPECT_EQ(b.flags.size(), 1u);
    EXPECT_TRUE(c.flags.empty());
    // With the state at 1 the entries with flags 2 are no longer served, and Notify answers 1 as
    // it does for an empty table.
    v.SetNotifyState(1);
    EXPECT_EQ(v.Notify(nullptr), 1);
}

TEST_F(DataObject, RecordFindsInDepthAndBecomesAUserOfTheChild)
{
    auto* outer = new ZafDataRecord;
    auto* inner = new ZafDataRecord;
    auto* leaf = new Value;
    leaf->SetStringID("leaf");
    leaf->SetNumericID(9);
    inner->Add(leaf);
    outer->Add(inner);
    EXPECT_EQ(outer->GetObject("leaf"), leaf);
    // A successful search registers each record on the path with the child it went through. The
    // repeated search below adds nothing, because the same observer and callback share one entry.
    EXPECT_EQ(inner->NotificationCount(), 1);   // outer, through inner
    EXPECT_EQ(leaf->NotificationCount(), 1);    // inner
    EXPECT_EQ(outer->GetObject("leaf"), leaf);
    EXPECT_EQ(inner->NotificationCount(), 1);
    EXPECT_EQ(outer->GetObject(ZafNumberID(9)), leaf);
    EXPECT_EQ(outer->GetObject("nowhere"), nullptr);
    delete outer;   // deletes inner and leaf: no one else holds them
}

TEST_F(DataObject, DestroyingARecordSparesAChildSomeoneElseHolds)
{
    auto* record = new ZafDataRecord;
    auto* shared = new Value;
    shared->SetStringID("shared");
    auto* unshared = new Value;
    record->Add(shared);
    record->Add(unshared);
    // The lookup makes the record an observer of shared. Without it the count after the delete
    // would not show that the record takes its own entry back.
    ASSERT_EQ(record->GetObject("shared"), shared);
    Observer holder;
    // The local variable record hides the callback of that name here. A null callback is enough:
    // the entry only has to exist for the record's destructor to leave the child alive.
    shared->AddNotification(&holder, nullptr, 3);
    delete record;
    EXPECT_EQ(shared->NotificationCount(), 1);   // the record's entry is gone
    EXPECT_EQ(shared->Next(), nullptr);
    shared->SubtractNotification(&holder, nullptr);
    delete shared;
}

TEST_F(DataObject, DuplicateOfARecordOwnsCopiesOfTheChildren)
{
    ZafDataRecord original;
    auto* child = new Value;
    child->value = 5;
    original.Add(child);
    ZafData* copy = original.Duplicate();
    // ClassCast answers null for an object of another class, so the assertion below guards the
    // static_cast.
    auto* record = static_cast<ZafDataRecord*>(ClassCast(copy, ZafDataRecord::classID));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->Count(), 1);
    EXPECT_NE(record->First(), child);
    EXPECT_EQ(static_cast<Value*>(record->First())->value, 5);
    EXPECT_EQ(child->Next(), nullptr);   // the original's chain is its own
    delete copy;                          // frees only the copies
    EXPECT_EQ(original.First(), child);
}

TEST_F(DataObject, DataManagerFindsAnyClassByName)
{
    zafDataManager = new ZafDataManager;
    auto* text = new ZafStringData("x");
    text->SetStringID("caption");
    zafDataManager->Add(text);
    // The string data is found although another class is named, so the class arguments do not
    // filter. The caller has to check the result with ClassCast, as the next lines do.
    ZafData* found = zafDataManager->GetData("caption", ZafCodeSetData::className, ZafCodeSetData::classID);
    EXPECT_EQ(found, text);
    EXPECT_EQ(ClassCast(found, ZafCodeSetData::classID), nullptr);
    EXPECT_EQ(zafDataManager->GetData("missing", nullptr, 0), nullptr);
    EXPECT_TRUE(zafDataManager->IsA(ZafDataRecord::classID));
    EXPECT_TRUE(zafDataManager->IsA(ZafDataRecord::className));
    EXPECT_TRUE(zafDataManager->IsA("ZafDataRecord"));
}

}   // namespace
