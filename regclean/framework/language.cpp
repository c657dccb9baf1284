// language.cpp - language data, the language manager and the built-in
// English message tables.
#include "regclean/framework/language.h"

#include <cstdlib>
#include <cstring>

#include "regclean/framework/codeset.h"
#include "regclean/framework/zafstring.h"

// Built-in texts reach their users as ZafLanguageData objects, which either point at a caller's
// constant table or own a deep copy of one. GetLanguage looks for a class name among the manager's
// children, wraps the default table when it finds none, and counts the caller as a user;
// ReleaseLanguage takes that count back and removes the object after the last user. Objects are
// shared only once InitLanguage has made the manager, since GetLanguage without it builds a new
// object per call. The staticTable flag decides whether rows may be changed or freed.
ZafLanguageManager* zafLanguageManager = nullptr;

// The last number of a row is the hot key's position in the text, counted from 0: "Minimize" in
// systemButtonTexts has 'N' and 2, its third letter. Rows without a hot key hold 0 and -1.
const ZafLanguageStruct zafErrorSystemMessages[] = {
    {"Error", 17, nullptr, 0, -1}, {"OK", 1, nullptr, 'O', 0}, {"Cancel", 2, nullptr, 'C', 0},
    {"Help", 13, nullptr, 'H', 0}, {"ASTERISK", 3, nullptr, 0, -1}, {"Move", 4, nullptr, 'M', 0},
    {"Close\tAlt+F4", 5, nullptr, 'C', 0}, {nullptr, 0, nullptr, 0, 0},
};
// The number IDs are the message window's button flags.
const ZafLanguageStruct zafMessageWindowMessages[] = {
    {"OK", 1, nullptr, 'O', 0}, {"Yes", 2, nullptr, 'Y', 0}, {"No", 4, nullptr, 'N', 0},
    {"Abort", 8, nullptr, 'A', 0}, {"Retry", 16, nullptr, 'R', 0}, {"Ignore", 32, nullptr, 'I', 0},
    {"Cancel", 64, nullptr, 'C', 0}, {"Help", 128, nullptr, 'H', 0}, {nullptr, 0, nullptr, 0, 0},
};
// The system menu's entries; the empty text is a separator.
const ZafLanguageStruct systemButtonTexts[] = {
    {"Restore", 6, nullptr, 'R', 0}, {"Move", 5, nullptr, 'M', 0}, {"Size", 8, nullptr, 'S', 0},
    {"Minimize", 4, nullptr, 'N', 2}, {"Maximize", 3, nullptr, 'X', 2}, {"", 7, nullptr, 0, -1},
    {"Close", 2, nullptr, 0, -1}, {nullptr, 0, nullptr, 0, 0},
};

// Both parts are tested, so a row with number ID 0 is still a message as long as it has a string
// ID.
static bool isEnd(const ZafLanguageStruct& e)
{
    return e.numberID == 0 && !e.stringID;
}

// ---- language data ----

ZAF_CLASS(ZafLanguageData, 3107, ZafDataRecord)

ZafLanguageData::ZafLanguageData(const ZafLanguageStruct* source, bool staticFlag) : staticTable(staticFlag)
{
    SetTable(source);
}

// A copy owns copies of the source's children, as a record's copy does.
ZafLanguageData::ZafLanguageData(const ZafLanguageData& source)
    : ZafDataRecord(source), staticTable(source.staticTable)
{
    // The flag is already copied here, so a static source is shared by pointer and an owned table
    // is duplicated. The user count is not taken over: a copy starts with 0 users.
    SetTable(source.table);
}

ZafLanguageData::~ZafLanguageData()
{
    Clear();
}

void ZafLanguageData::Clear()
{
    BeginUpdate();
    // A static table is merely forgotten. An owned one loses its strings row by row before the
    // array goes, and the flag keeps its value.
    if (!staticTable && table) {
        for (ZafLanguageStruct* e = table; !isEnd(*e); e++) {
            free(const_cast<char*>(e->text));
            free(const_cast<char*>(e->stringID));
        }
        free(table);
    }
    table = nullptr;
    EndUpdate(true);
}

// A null source detaches a static table but leaves an owned one unchanged; Clear is the way to
// empty that.
int ZafLanguageData::SetTable(const ZafLanguageStruct* source)
{
    BeginUpdate();
    if (staticTable) {
        table = const_cast<ZafLanguageStruct*>(source);
    } else if (source) {
        Clear();
        int n = 0;
        while (!isEnd(source[n]))
            n++;
        // calloc zeroes the extra row, which is just what isEnd looks for: seven messages take
        // eight rows, and later loops stop at the eighth.
        table = static_cast<ZafLanguageStruct*>(calloc(n + 1, sizeof(ZafLanguageStruct)));
        if (!table)
            abort();
        for (int i = 0; i < n; i++) {
            table[i] = source[i];
            table[i].text = zafStrDup(source[i].text ? source[i].text : "");
            table[i].stringID = zafStrDup(source[i].stringID);
        }
    }
    EndUpdate(true);
    return 0;
}

int ZafLanguageData::SetMessage(ZafNumberID numberID, const char* text, char hotKey, int hotKeyIndex)
{
    // A static table is the caller's (built-in tables are constant data).
    if (!table || staticTable)
        return 11;
    BeginUpdate();
    int result = 8;
    ZafLanguageStruct* e = table;
    // The first row with this number is changed and keeps its string ID; reaching the end row
    // leaves the result at 8.
    while (!isEnd(*e) && e->numberID != numberID)
        e++;
    if (!isEnd(*e)) {
        free(const_cast<char*>(e->text));
        e->text = zafStrDup(text ? text : "");
        e->hotKeyChar = hotKey;
        e->hotKeyIndex = hotKeyIndex;
        result = 0;
    }
    EndUpdate(true);
    return result;
}

bool ZafLanguageData::SetStaticData(bool flag)
{
    if (staticTable && !flag) {
        // Off the caller's table: the data takes a copy of its own.
        const ZafLanguageStruct* old = table;
        // Flag and pointer are reset before SetTable, because its call to Clear would otherwise
        // take the caller's table for an owned one and free it.
        staticTable = false;
        table = nullptr;
        SetTable(old);
    }
    return staticTable = flag;
}

int ZafLanguageData::SetLanguageData(const ZafLanguageData& other)
{
    if (other.staticTable) {
        // Clear has to run while the flag still describes the old table; with staticTable already
        // true, owned rows would not be freed.
        Clear();
        staticTable = true;
        table = other.table;
        return 0;
    }
    return SetTable(other.table);
}

const ZafLanguageStruct* ZafLanguageData::Find(const char* stringID, ZafNumberID numberID, bool byString) const
{
    // A null table finds nothing, and in a search by string the rows without a string ID are
    // passed over. The search is linear, so the first of several equal rows wins.
    for (const ZafLanguageStruct* e = table; e && !isEnd(*e); e++)
        if (byString ? (e->stringID && stringID && strcmp(e->stringID, stringID) == 0) : e->numberID == numberID)
            return e;
    return nullptr;
}

static const char* answer(const ZafLanguageStruct* table, const ZafLanguageStruct* e, bool useDefault,
                          char* hotKey, int* hotKeyIndex)
{
    if (!table)
        return nullptr;
    // The default carries no hot key: the caller's variables stay untouched. Number 99 with
    // useDefault on zafMessageWindowMessages gives "OK", the first row's text, while 64 gives
    // "Cancel" with 'C' and 0.
    if (!e)
        return useDefault && !isEnd(table[0]) ? table[0].text : nullptr;
    if (hotKey)
        *hotKey = e->hotKeyChar;
    if (hotKeyIndex)
        *hotKeyIndex = e->hotKeyIndex;
    return e->text;
}

const char* ZafLanguageData::GetMessage(const char* stringID, bool useDefault, char* hotKey, int* hotKeyIndex) const
{
    return answer(table, Find(stringID, 0, true), useDefault, hotKey, hotKeyIndex);
}

const char* ZafLanguageData::GetMessage(ZafNumberID numberID, bool useDefault, char* hotKey, int* hotKeyIndex) const
{
    return answer(table, Find(nullptr, numberID, false), useDefault, hotKey, hotKeyIndex);
}

// ---- language manager ----

ZAF_CLASS(ZafLanguageManager, 3125, ZafDataRecord)

ZafLanguageManager::ZafLanguageManager() : languageName(zafStrDup("en")) {}

ZafLanguageManager::~ZafLanguageManager()
{
    free(languageName);
}

// The name is kept twice, as languageName and as the manager's string ID. The tables already held
// as children are not exchanged.
int ZafLanguageManager::SetLanguageName(const char* name)
{
    char* copy = zafStrDup(name);
    free(languageName);
    languageName = copy;
    SetStringID(name);
    return 0;
}

void InitLanguage(const char* name)
{
    if (zafLanguageManager)
        return;
    AddI18nCallback(ReleaseLanguageManager, nullptr, 0);
    zafLanguageManager = new ZafLanguageManager;
    // Only the string ID is set from the name, and only with a data manager present. LanguageName
    // still answers "en" from the constructor until SetLanguageName runs.
    zafLanguageManager->SetStringID(zafDataManager && name && *name ? name : "en");
    zafLanguageManager->SetError(0);
}

int SetLanguage(const char* name)
{
    InitLanguage(name);
    if (!zafLanguageManager)
        return 1;
    return zafLanguageManager->SetLanguageName(name);
}

// The text belongs to the manager and is valid until the next SetLanguageName or the manager's
// deletion.
const char* CurrentLanguageName()
{
    return zafLanguageManager ? zafLanguageManager->LanguageName() : nullptr;
}

// Deletes the manager when no one else holds it; either way it is no longer current.
void ReleaseLanguageManager(bool flag)
{
    // With a false flag the manager stays current.
    if (flag)
        zafDropData(zafLanguageManager);
}

ZafLanguageData* GetLanguage(const char* className, const ZafLanguageStruct* defaultTable)
{
    if (zafLanguageManager) {
        // Only the manager's own children: the manager's name is the language's.
        for (ZafData* child = zafLanguageManager->First(); child; child = ZafDataRecord::NextChild(child))
            if (zafStrCmp(child->StringID(), className) == 0 && child->IsA(ZafLanguageData::classID)) {
                child->AddNotification(zafLanguageManager, nullptr, 3);
                auto* language = static_cast<ZafLanguageData*>(child);
                language->AddUser();
                return language;
            }
    }
    if (!defaultTable)
        return nullptr;
    // The object points straight at defaultTable, which must therefore outlive it; SetMessage on
    // it returns 11 until SetStaticData(false) gives it a copy.
    auto* language = new ZafLanguageData(defaultTable, true);
    language->SetStringID(className);
    // As a child of the manager it is found by the next call with the same class name, so both
    // callers share one object with a count of 2.
    if (zafLanguageManager)
        zafLanguageManager->Add(language);
    language->AddUser();
    return language;
}

// Each successful GetLanguage needs one call here. With two users the first call returns true at
// count 1; the second reaches 0, removes the object and returns false, after which the caller must
// not use the pointer.
bool ReleaseLanguage(ZafLanguageData* language)
{
    if (!language)
        return false;
    language->RemoveUser();
    if (language->InUse())
        return true;
    // It leaves the manager before it may be deleted, so that GetLanguage cannot find a dead
    // child.
    if (zafLanguageManager)
        zafLanguageManager->Subtract(language);
    if (language->Unused())
        delete language;
    return false;
}
