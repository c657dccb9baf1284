// language.h - message tables of the framework's own texts, one per class
// name, kept in the language manager with the name of the current language.
#pragma once

#include "regclean/framework/data.h"

// One message; a table ends with an entry whose number ID is 0 and whose
// string ID is null.
struct ZafLanguageStruct {
    const char* text;
    ZafNumberID numberID;
    const char* stringID;
    char hotKeyChar;       // upper case, 0 for none
    int hotKeyIndex;       // -1 for none
};

class ZafLanguageData : public ZafDataRecord {
public:
    // A static table stays the caller's: it is never copied or freed.
    explicit ZafLanguageData(const ZafLanguageStruct* table = nullptr, bool staticTable = false);
    ZafLanguageData(const ZafLanguageData& source);
    ~ZafLanguageData() override;
    ZAF_CLASS_IDENTITY;
    ZafData* Duplicate() override { return new ZafLanguageData(*this); }
    void Clear() override;

    // 11 without a table of its own (none, or the caller's static one), 8
    // without such entry, else 0.
    virtual int SetMessage(ZafNumberID numberID, const char* text, char hotKey, int hotKeyIndex);
    virtual int SetLanguageData(const ZafLanguageData& other);
    virtual int SetTable(const ZafLanguageStruct* table);
    virtual bool SetStaticData(bool flag);

    // The entry's text; its hot key through the pointers that are given.
    // Without a match, the first entry's text when useDefault, else null.
    const char* GetMessage(const char* stringID, bool useDefault = false, char* hotKey = nullptr,
                           int* hotKeyIndex = nullptr) const;
    const char* GetMessage(ZafNumberID numberID, bool useDefault = false, char* hotKey = nullptr,
                           int* hotKeyIndex = nullptr) const;
    void AddUser() { useCount++; }
    void RemoveUser() { if (useCount > 0) useCount--; }
    bool InUse() const { return useCount != 0; }
    int UseCount() const { return useCount; }
    bool StaticData() const { return staticTable; }
    const ZafLanguageStruct* Table() const { return table; }

private:
    int useCount = 0;
    bool staticTable;
    ZafLanguageStruct* table = nullptr;
    const ZafLanguageStruct* Find(const char* stringID, ZafNumberID numberID, bool byString) const;
};

class ZafLanguageManager : public ZafDataRecord {
public:
    ZafLanguageManager();
    ~ZafLanguageManager() override;
    ZAF_CLASS_IDENTITY;

    const char* LanguageName() const { return languageName; }
    int SetLanguageName(const char* name);

private:
    char* languageName = nullptr;
};

extern ZafLanguageManager* zafLanguageManager;
extern const ZafLanguageStruct zafErrorSystemMessages[];
extern const ZafLanguageStruct zafMessageWindowMessages[];
extern const ZafLanguageStruct systemButtonTexts[];

void InitLanguage(const char* name);
int SetLanguage(const char* name);
const char* CurrentLanguageName();
void ReleaseLanguageManager(bool flag);
// The class's table with one more user; a new one over defaultTable when the
// manager has none of that name; null without either.
ZafLanguageData* GetLanguage(const char* className, const ZafLanguageStruct* defaultTable);
// True while other users hold it.
bool ReleaseLanguage(ZafLanguageData* language);
