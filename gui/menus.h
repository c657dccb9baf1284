// menus.h - the program menu of the main frame: the selection the program
// reads with MENU and the data texts of its items.
#pragma once

// The selected item (from 0), -1 when none was chosen.
int menuSelection();
void setMenuSelection(int index);
// The data text of an item; none when there is no such item.
const char* menuItemData(int index);
// Menu command ids of the program's menu items on the main frame.
#define MENU_FIRST_PROGRAM_ID 6014
#define MENU_LAST_PROGRAM_ID 11014
// Runs the program menu item with the command id: it becomes current and
// its key goes into the key queue. An id no item has does nothing.
void dispatchMenuCommand(int id);
