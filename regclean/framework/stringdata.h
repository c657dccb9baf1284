// stringdata.h - the shared text value of the framework: captions, titles,
// text fields and tree items keep their text in one, in ISO 8859-1, and its
// observers are told once per change.
#pragma once

#include "regclean/framework/format.h"

class ZafStringData : public ZafFormatData {
public:
    // Static data keeps the caller's buffer, which is never freed or grown;
    // without a maximum length it holds at most the length of its text then.
    explicit ZafStringData(bool staticData = false);
    ZafStringData(const char* text, int maxLength = -1, bool staticData = false);
    ZafStringData(const ZafStringData& source);
    ~ZafStringData() override;
    ZAF_CLASS_IDENTITY;
    ZafData* Duplicate() override { return new ZafStringData(*this); }
    void Clear() override;

    int FormattedText(char* buffer, int bufferLength, const char* format) override;
    virtual ZafStringData* Append(const char* text);
    virtual int Compare(const char* text, bool ignoreCase = false) const;
    virtual ZafStringData* Insert(int position, const char* text, int length = -1);
    virtual ZafStringData* Remove(const char* text);
    virtual ZafStringData* Delete(int position, int count);
    virtual ZafStringData* Replace(int position, int count, const char* text, int length = -1);
    virtual bool SetStaticData(bool flag);
    // 5 for a position the text may not reach (negative, or past a buffer
    // that may not grow), else 0.
    virtual int SetChar(int position, char c, bool quiet = false);
    virtual int SetMaxLength(int length);
    virtual int SetOSText(const char* text);
    virtual int SetFormattedText(const char* text, const char* format);
    virtual int SetText(const ZafStringData& other);
    virtual int SetText(const char* text, int maxLength);
    virtual int SetText(const char* text);

    int Length() const;
    const char* Text() const { return text; }
    int BufferSize() const { return bufferSize; }
    int MaxLength() const { return maxLength; }
    bool StaticData() const { return staticData; }
    // A new heap buffer (free it) with the text in the local code set.
    char* OSText() const;

private:
    bool staticData;
    int bufferSize = 0;
    int maxLength = -1;
    char* text = nullptr;
    int StaticCapacity() const;
    void Grow(int size);
    void PutText(const char* value);
};
