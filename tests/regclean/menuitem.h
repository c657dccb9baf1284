// menuitem.h - menu items as a class of a program would make them for the
// pop-up menu and for the system menu: each adds itself to its menu's native
// menu when the menu gets one and counts its picks.
#pragma once

#include <string>
#include <vector>

#include "regclean/framework/decoration.h"
#include "regclean/framework/language.h"
#include "regclean/framework/popupmenu.h"

class TestMenuItem : public ZafWindowObject {
public:
    TestMenuItem(ZafNumberID id, const char* text) : ZafWindowObject(0, 0, 0, 0), text(text)
    {
        SetNumericID(id);
        SetOwnWindow(false);
    }
    ZafClassID ClassID() const override { return ZafPopUpMenu::MENU_ITEM_CLASS; }
    int HandleEvent(const ZafEvent& event) override
    {
        std::string id = std::to_string(NumericID());
        switch (event.type) {
        case ZAF_EVENT_OS_CREATE:
            ZafWindowObject::HandleEvent(event);
            appendMenu(static_cast<ZafPopUpMenu*>(parent)->Menu(), MF_STRING, static_cast<uintptr_t>(NumericID()),
                       text.c_str());
            return event.type;
        case ZAF_EVENT_GAIN_FOCUS: log.push_back("gain " + id); break;
        case ZAF_EVENT_LOSE_FOCUS: log.push_back("lose " + id); break;
        case ZAF_EVENT_OS:
            if (event.osEvent.message == WM_COMMAND) {
                picks++;
                log.push_back("picked " + id);
                return 0;
            }
            break;
        }
        return ZafWindowObject::HandleEvent(event);
    }
    std::string text;
    int picks = 0;
    // What happened to every item, in order.
    static inline std::vector<std::string> log;
};

// An entry of a window's system menu as a program's item class would make
// one from the system button's message table: its number ID is the
// message's, its text has '&' before the hot key, an empty text is a
// separator, and a pick asks the frame window for the system command.
class TestSystemMenuItem : public ZafWindowObject {
public:
    TestSystemMenuItem(ZafNumberID id, const char* message, int hotKeyIndex) : ZafWindowObject(0, 0, 0, 0)
    {
        SetNumericID(id);
        SetOwnWindow(false);
        text = message ? message : "";
        if (hotKeyIndex >= 0 && hotKeyIndex < static_cast<int>(text.size()))
            text.insert(static_cast<size_t>(hotKeyIndex), "&");
    }
    ZafClassID ClassID() const override { return ZafPopUpMenu::MENU_ITEM_CLASS; }
    ZafWindowObject* Duplicate() override { return new TestSystemMenuItem(*this); }
    int HandleEvent(const ZafEvent& event) override
    {
        switch (event.type) {
        case ZAF_EVENT_OS_CREATE:
            ZafWindowObject::HandleEvent(event);
            appendMenu(static_cast<ZafPopUpMenu*>(parent)->Menu(), text.empty() ? MF_SEPARATOR : MF_STRING,
                       static_cast<uintptr_t>(NumericID()), text.c_str());
            return event.type;
        case ZAF_EVENT_OS:
            if (event.osEvent.message == WM_SYSCOMMAND) {
                picked.push_back(NumericID());
                sendMessage(RootWindow()->OSHandle(2), WM_SYSCOMMAND, command(), 0);
                return 0;
            }
            break;
        }
        return ZafWindowObject::HandleEvent(event);
    }
    // The system command of the message number.
    WParam command() const
    {
        switch (NumericID()) {
        case 6: return SC_RESTORE;
        case 5: return SC_MOVE;
        case 8: return SC_SIZE;
        case 4: return SC_MINIMIZE;
        case 3: return SC_MAXIMIZE;
        case 2: return SC_CLOSE;
        }
        return 0;
    }
    std::string text;
    // The number IDs of the items picked, in order.
    static inline std::vector<int> picked;
};

// One item for every entry of the system button's message table, in order.
inline void addSystemMenuItems(ZafSystemButton* button)
{
    for (const ZafLanguageStruct* e = button->Messages()->Table(); e->numberID || e->stringID; e++)
        button->Add(new TestSystemMenuItem(e->numberID, e->text, e->hotKeyIndex));
}
