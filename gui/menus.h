// menus.h - the program menu of the main frame: the selection the program
// reads with MENU and the data texts of its items.
#pragma once

// The selected item (from 0), -1 when none was chosen.
int menuSelection();
void setMenuSelection(int index);
// The data text of an item; none when there is no such item.
const char* menuItemData(int index);
