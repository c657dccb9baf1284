// button.h - the button: a window object with a text (string data), the
// value it sends as an event when selected, and whether it may act as its
// window's default button.
#pragma once

#include "regclean/framework/stringdata.h"
#include "regclean/framework/windowobject.h"

// State: stringData is null or a data object the button follows; it is
// deleted with the button when nobody else follows it.
class ZafButton : public ZafWindowObject {
public:
    static const ZafClassID classID;       // 2
    static const char* const className;    // "ZafButton"

    ZafButton(int left, int top, int width, int height, const char* text, ZafBitmapData* image = nullptr,
              int buttonType = 0);
    ZafButton(int left, int top, int width, int height, ZafStringData* text, ZafBitmapData* image = nullptr,
              int buttonType = 0);
    ZafButton(const ZafButton& source);
    ~ZafButton() override;

    ZafClassID ClassID() const override { return classID; }
    const char* ClassName() const override { return className; }
    bool IsA(const char* name) const override;
    bool IsA(ZafClassID id) const override;
    ZafWindowObject* Duplicate() override { return new ZafButton(*this); }
    int HandleEvent(const ZafEvent& event) override;
    const char* Text() override { return stringData ? stringData->Text() : nullptr; }
    int SetText(const char* text) override;
    ZafData* AttachedData() override { return stringData; }
    int SetAttachedData(ZafData* data) override;

    virtual bool SetMayBeDefault(bool flag) { return StoreOffScreen(allowDefault, flag); }
    virtual int32_t SetValue(int32_t newValue) { return value = newValue; }
    // Selection also puts the value into the event queue.
    virtual bool SetSendValueOnSelect(bool flag);

    bool MayBeDefault() const { return allowDefault; }
    int32_t Value() const { return value; }
    int ButtonType() const { return buttonType; }

protected:
    int32_t value = 0;
    ZafStringData* stringData = nullptr;
    bool allowDefault = false;
    int32_t buttonType = 0;

    static void stringNotify(ZafElement* observer, uint32_t flags);
    // The user dispatch of a button that sends its value.
    int sendValue(const ZafEvent& event, int code);
    void ReleaseStringData();
};
