// codeset.h - code sets: the framework keeps its text in ISO 8859-1 and
// converts it to the local code set, and back, at the operating system's
// boundary. Also the internationalisation set-up that chooses the current
// code set, language and locale from a name language_locale.codeset.
#pragma once

#include <cstdint>

#include "regclean/framework/data.h"

// One 256-entry map; an entry of 0 leaves the character unchanged.
class ZafCharLookup {
public:
    ZafCharLookup(const char* name, const char* direction, const uint8_t* table);
    ZafCharLookup(const ZafCharLookup& source);
    ZafCharLookup& operator=(const ZafCharLookup&) = delete;
    virtual ~ZafCharLookup();
    virtual int Convert(char c, char* out) const;
    virtual int Convert(const char* in, char* out) const { return Convert(*in, out); }

private:
    char* names[2];
    uint8_t firstCode = 0;
    uint8_t lastCode = 255;
    uint8_t map[256];
};

class ZafI18nData : public ZafData {
public:
    ZAF_CLASS_IDENTITY;
};

class ZafCodeSetData : public ZafI18nData {
public:
    // A null table gives the identity map.
    ZafCodeSetData(const uint8_t* isoToLocalTable = nullptr, const uint8_t* localToIsoTable = nullptr);
    ZafCodeSetData(const ZafCodeSetData& source);
    ~ZafCodeSetData() override;
    ZAF_CLASS_IDENTITY;
    ZafData* Duplicate() override { return new ZafCodeSetData(*this); }
    void Clear() override {}

    // out receives the byte and a terminator; answers 1.
    virtual int IsoToLocalChar(char c, char* out) const;
    // Into a new heap buffer when allocate, else into buffer (bufferSize
    // bytes, the text cut to fit), else into a static buffer of 256 bytes.
    // Null for null text.
    virtual char* IsoToLocal(const char* text, char* buffer, int bufferSize, bool allocate = false) const;
    virtual int LocalToIsoChar(const char* in, char* out) const;
    virtual char* LocalToIso(const char* text, char* buffer, int bufferSize, bool allocate = false) const;
    virtual bool Setting() const { return setting; }
    virtual bool SetSetting(bool flag) { return setting = flag; }
    virtual void ResetSeparator();

    const char* DirectorySeparator() const { return separator; }
    char separator[4];

private:
    bool setting = false;
    ZafCharLookup* isoToLocal = nullptr;
    ZafCharLookup* localToIso = nullptr;
    char* Convert(const ZafCharLookup* map, const char* text, char* buffer, int bufferSize,
                  bool allocate, char* staticBuffer) const;
};

// The code set of a UTF-8 locale (code page 65001): an ISO 8859-1
// character becomes its one or two bytes of UTF-8; back, a character beyond
// ISO 8859-1 becomes '?', and a byte that starts no whole sequence is taken
// as the ISO 8859-1 character of that value.
class ZafUtf8CodeSetData : public ZafCodeSetData {
public:
    ZafData* Duplicate() override { return new ZafUtf8CodeSetData(*this); }
    // out receives up to two bytes and a terminator; answers their number.
    int IsoToLocalChar(char c, char* out) const override;
    char* IsoToLocal(const char* text, char* buffer, int bufferSize, bool allocate = false) const override;
    // out receives the one character of the sequence at in; answers 1.
    int LocalToIsoChar(const char* in, char* out) const override;
    char* LocalToIso(const char* text, char* buffer, int bufferSize, bool allocate = false) const override;
};

// Over the current code set (a plain copy without one).
char* IsoToLocal(const char* text, char* buffer, int bufferSize, bool allocate = false);
char* LocalToIso(const char* text, char* buffer, int bufferSize, bool allocate = false);
const char* DirectorySeparator();

// ---- set-up ----
class ZafLanguageManager;
class ZafLocaleData;

extern ZafCodeSetData* zafCodeSet;

void InitCodeSet(const char* name);
int SetCodeSet(const char* name);
void ReleaseCodeSet(bool flag);

using ZafI18nRelease = void (*)(bool flag);
using ZafI18nReload = void (*)();
bool AddI18nCallback(ZafI18nRelease release, ZafI18nReload reload, ZafClassID classID);
bool RemoveI18nCallback(ZafI18nRelease release, ZafI18nReload reload);
void NotifyI18n(bool shutdown);
int I18nCallbackCount();

void I18nInitialize(const char* name);
int SetI18nName(const char* name);
int SetI18n(const char* language, const char* locale, const char* codeSet);
const char* CurrentI18nName();
const char* ResetI18n(const char* name);
const char* WindowsDefaultName();
const char* LanguageAbbreviation(const char* text);
const char* CountryName(int code);
