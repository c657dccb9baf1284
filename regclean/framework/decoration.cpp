// decoration.cpp - the frame-drawn decorations and the caption the title
// gives the frame window.
#include "regclean/framework/decoration.h"

#include <cstdlib>

#include "regclean/framework/application.h"
#include "regclean/framework/codeset.h"

const ZafClassID ZafBorder::classID = 1;
const char* const ZafBorder::className = "ZafBorder";
const ZafClassID ZafMaximizeButton::classID = 7;
const char* const ZafMaximizeButton::className = "ZafMaximizeButton";
const ZafClassID ZafMinimizeButton::classID = 8;
const char* const ZafMinimizeButton::className = "ZafMinimizeButton";
const ZafClassID ZafSystemButton::classID = 1006;
const char* const ZafSystemButton::className = "ZafSystemButton";
const ZafClassID ZafTitle::classID = 17;
const char* const ZafTitle::className = "ZafTitle";

ZAF_CLASS_TESTS(ZafBorder, ZafWindowObject)
ZAF_CLASS_TESTS(ZafMaximizeButton, ZafButton)
ZAF_CLASS_TESTS(ZafMinimizeButton, ZafButton)
ZAF_CLASS_TESTS(ZafSystemButton, ZafButton)
ZAF_CLASS_TESTS(ZafTitle, ZafButton)

namespace {

// The values a frame button accepts: -504, its own restore-side request, the
// restore event and its own event; others leave the value as it was.
int32_t filteredValue(int32_t current, int32_t wanted, int32_t request, int32_t own)
{
    return wanted == -504 || wanted == request || wanted == ZAF_EVENT_RESTORE || wanted == own ? wanted : current;
}

}   // namespace

ZafBorder::ZafBorder() : ZafWindowObject(0, 0, 0, 0)
{
    decoration = true;
    ownWindow = false;
    placement = 1;
    focusBlocked = true;
    SetNumericID(numberID);
    SetStringID("ZAF_NUMID_BORDER");
}

ZafFrameButton::ZafFrameButton(ZafStringData* text, ZafNumberID id, const char* stringID)
    : ZafButton(0, 0, 0, 0, text, nullptr, 0)
{
    decoration = true;
    ownWindow = false;
    placement = 2;
    SetNumericID(id);
    SetStringID(stringID);
}

ZafMaximizeButton::ZafMaximizeButton() : ZafFrameButton(nullptr, numberID, "ZAF_NUMID_MAXIMIZE")
{
    focusBlocked = true;
    value = ZAF_EVENT_MAXIMIZE;
    buttonType = 3;
}

int32_t ZafMaximizeButton::SetValue(int32_t newValue)
{
    return value = filteredValue(value, newValue, -502, ZAF_EVENT_MAXIMIZE);
}

ZafMinimizeButton::ZafMinimizeButton() : ZafFrameButton(nullptr, numberID, "ZAF_NUMID_MINIMIZE")
{
    focusBlocked = true;
    value = ZAF_EVENT_MINIMIZE;
    buttonType = 3;
}

int32_t ZafMinimizeButton::SetValue(int32_t newValue)
{
    return value = filteredValue(value, newValue, -503, ZAF_EVENT_MINIMIZE);
}

ZafSystemButton::ZafSystemButton(int kind) : ZafFrameButton(nullptr, numberID, "ZAF_NUMID_SYSTEM"), kind(kind)
{
    buttonType = 3;
}

int ZafSystemButton::HandleEvent(const ZafEvent& event)
{
    if (event.type == ZAF_EVENT_OS_CREATE && parent) {
        screenID = parent->OSHandle(2);
        return event.type;
    }
    if (event.type == ZAF_EVENT_OS_DESTROYED) {
        screenID = nullptr;
        return event.type;
    }
    return ZAF_EVENT_UNKNOWN;
}

ZafTitle::ZafTitle(ZafStringData* text) : ZafFrameButton(text, numberID, "ZAF_NUMID_TITLE")
{
    focusBlocked = true;
    buttonType = 4;
}

int32_t ZafTitle::SetValue(int32_t newValue)
{
    return value = filteredValue(value, newValue, -502, ZAF_EVENT_MAXIMIZE);
}

int ZafTitle::HandleEvent(const ZafEvent& event)
{
    int answer = zafDecorationEvent(this, event);
    if (event.type == ZAF_EVENT_OS_CREATE)
        RefreshListEntry();
    return answer;
}

int ZafTitle::RefreshListEntry()
{
    if (!screenID || !stringData)
        return 0;
    const char* text = stringData->Text();
    if (!zafPlatform.codeSetConversion) {
        setWindowText(screenID, text ? text : "");
        return 0;
    }
    char* local = IsoToLocal(text ? text : "", nullptr, 0, true);
    setWindowText(screenID, local ? local : "");
    free(local);
    return 0;
}
