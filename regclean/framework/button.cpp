// button.cpp - the button's text, value and default-button property.
#include "regclean/framework/button.h"

const ZafClassID ZafButton::classID = 2;
const char* const ZafButton::className = "ZafButton";

ZAF_CLASS_TESTS(ZafButton, ZafWindowObject)

ZafButton::ZafButton(int left, int top, int width, int height, const char* text, ZafBitmapData* image, int type)
    : ZafButton(left, top, width, height, text ? new ZafStringData(text) : nullptr, image, type)
{
}

ZafButton::ZafButton(int left, int top, int width, int height, ZafStringData* text, ZafBitmapData*, int type)
    : ZafWindowObject(left, top, width, height), buttonType(type)
{
    SetAttachedData(text);
}

ZafButton::ZafButton(const ZafButton& source)
    : ZafWindowObject(source), value(source.value), allowDefault(source.allowDefault), buttonType(source.buttonType)
{
    if (source.stringData)
        SetAttachedData(source.stringData->Destroyable() ? static_cast<ZafStringData*>(source.stringData->Duplicate())
                                                         : source.stringData);
}

ZafButton::~ZafButton()
{
    ReleaseStringData();
}

void ZafButton::stringNotify(ZafElement* observer, uint32_t)
{
    static_cast<ZafButton*>(observer)->RefreshListEntry();
}

void ZafButton::ReleaseStringData()
{
    if (!stringData)
        return;
    stringData->SubtractNotification(this, stringNotify);
    if (stringData->Unused())
        delete stringData;
    stringData = nullptr;
}

int ZafButton::SetAttachedData(ZafData* data)
{
    if (data == stringData)
        return 0;
    ReleaseStringData();
    stringData = data && data->IsA(ZafStringData::classID) ? static_cast<ZafStringData*>(data) : nullptr;
    if (stringData)
        stringData->AddNotification(this, stringNotify, 3);
    return 0;
}

int ZafButton::SetText(const char* text)
{
    if (stringData)
        return stringData->SetText(text);
    SetAttachedData(new ZafStringData(text));
    return 0;
}


bool ZafButton::SetSendValueOnSelect(bool flag)
{
    if (!screenID)
        userDispatch = flag ? static_cast<ZafUserDispatch>(&ZafButton::sendValue) : &ZafWindowObject::callUserFunction;
    return userDispatch != &ZafWindowObject::callUserFunction;
}

int ZafButton::sendValue(const ZafEvent& event, int code)
{
    int answer = callUserFunction(event, code);
    if (code == L_SELECT && value && eventManager) {
        ZafEvent sent(value);
        sent.object = this;
        eventManager->PutEvent(sent, ZAF_QUEUE_END);
    }
    return answer;
}

int ZafButton::HandleEvent(const ZafEvent& event)
{
    int answer = ZafWindowObject::HandleEvent(event);
    // The focus frame shows which button has the focus.
    if ((event.type == ZAF_EVENT_GAIN_FOCUS || event.type == ZAF_EVENT_LOSE_FOCUS) && screenID)
        ZafWindowObject::HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
    return answer;
}
