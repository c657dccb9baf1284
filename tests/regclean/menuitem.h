// menuitem.h - a menu item as a class of a program would make one for the
// pop-up menu: it adds itself to its menu's native menu when the menu gets
// one, counts its picks and writes down its focus changes and picks.
#pragma once

#include <string>
#include <vector>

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
