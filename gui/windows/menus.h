// menus.h - the menu bar of the main frame: the Preferences menu of the
// runtime, and the program menu built from the MENU statement's three
// string arrays (texts indented by depth, data texts, status letters).
#pragma once

#include <cstdint>
#include <string>

#include "gui/models/menustatus.h"

struct dictEntry;
class wxFrame;
class wxMenu;
class wxMenuBar;
class wxMenuItem;

// Menu command ids of the program's menu items on the main frame: 6014 plus
// the item's index, so a menu holds at most 5001 items.
#define MENU_FIRST_PROGRAM_ID 6014
#define MENU_LAST_PROGRAM_ID 11014
#define MENU_MAX_ITEMS (MENU_LAST_PROGRAM_ID - MENU_FIRST_PROGRAM_ID + 1)
// Menu commands of the frames' Preferences menus: save the placements.
enum { ID_SAVE_TERMINAL_SETTINGS = 5999, ID_SAVE_CONSOLE_SETTINGS = 6000 };
// The deepest level of an item (0 is a menu of the bar).
#define MENU_MAX_LEVEL 9
// Texts, data and status letters are taken up to this many characters.
#define MENU_TEXT_LIMIT 79

// One item of the program menu. A level-0 item owns a menu of the bar
// (submenu, menuBar set; parentMenu and menuItem none); a deeper item sits in
// its parent's submenu (parentMenu, menuItem, parentIndex set) and has a
// submenu only once an item of the next level was attached to it.
class MenuMaintainer : public MenuStatusBase {
public:
    MenuMaintainer(const char* text, const char* data, const char* status, int32_t level, int32_t commandId);
    ~MenuMaintainer() override;
    MenuMaintainer(const MenuMaintainer&) = delete;
    MenuMaintainer& operator=(const MenuMaintainer&) = delete;
    // Replaces the text; separator and hotKey follow it.
    void setText(const char* newText);
    void setData(const char* newData);

    char* text = nullptr;
    char* data = nullptr;
    uint8_t separator = 0;
    char hotKey = 0;
    uint8_t markedForDeletion = 0;
    int32_t level = 0;
    wxMenu* submenu = nullptr;
    wxMenuBar* menuBar = nullptr;
    wxMenu* parentMenu = nullptr;
    wxMenuItem* menuItem = nullptr;
    int32_t parentIndex = -1;
    int32_t commandId = 0;
};

// Main frame set-up: the first call gives the frame its bar with the
// Preferences menu; later calls take a program menu away, if there is one.
void createMenuBar();
// Puts a menu with the one item "&Save Font, Size, Pos (session)" of the id
// at the bar's front, titled "&Preferences". The menu.
wxMenu* createPreferencesMenu(wxMenuBar* bar, int id);
// Builds the program menu from the three values (string arrays, or single
// strings as one-item lists). 0 or 840 (no menu is left then, and the
// Preferences menu is back).
int defineMenu(const dictEntry* texts, const dictEntry* data, const dictEntry* status);
// Item i's text ('"'), data ('#') or status text ('$'), for every item; a
// deleted item or an unknown kind gives an empty text.
std::string menuItemText(int32_t index, int which);
int32_t menuItemCountNow();
// Replaces the texts, data or status letters of the items from the
// array's elements. 0, 840 for a value that is no string, or 841 without a
// program menu.
int updateMenuItems(int which, const dictEntry* values);
// The selected item (from 0), -1 when none was chosen.
int menuSelection();
void setMenuSelection(int index);
// The data text of an item; none when there is no such item.
const char* menuItemData(int index);
// The end of a program: the items not retained (and not holding a retained
// one) go; with none left the Preferences menu comes back.
void removeMenu();
// A menu command: the item of the id becomes the selection and its key,
// when it sends one, goes into the key queue.
void onMenuCommand(int id);
// Whether an item's mnemonic is the character, in any case.
bool hasMenuHotKey(int character);
// Takes the program menu and the bar's state away (screen shutdown).
void releaseMenus();
// Whether the menu of the command id is checked now (false for none).
bool isMenuItemChecked(int32_t index);
