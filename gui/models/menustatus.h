// menustatus.h - the status letters of a menu item and of a tool-bar button,
// as the MENU statement and the tool bar's PRINT give them.
#pragma once

#include <cstdint>
#include <string>

// The status letters of a menu item (and of a tool-bar button): C or G
// checkable, G radio group, P disabled, R retained after the program ends,
// E sends a key, X checked at first; "K" and a key specification ends the
// letters and names the key (0: the EVENT key 0x6200).
class MenuStatusBase {
public:
    virtual ~MenuStatusBase() = default;
    // Sets the letters found in the text (up to its first "K") and the key
    // of the K part when that parses; earlier settings are not cleared.
    void parseStatus(const char* text, int32_t length);
    // The letters as read back: "X" first when checkedNow, then G or C, P,
    // E, R, then K and the key specification.
    std::string statusText(bool checkedNow) const;
    // The key a choice sends: the K part's, else the EVENT key; 0 when the
    // letters send none.
    int32_t sentKey() const;

    int32_t checkable = 0;
    int32_t radioGroup = 0;
    int32_t protectedItem = 0;
    int32_t retain = 0;
    int32_t sendsKey = 0;
    int32_t checked = 0;
    int32_t keyCode = 0;
};
