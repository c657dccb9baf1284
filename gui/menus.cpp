// menus.cpp - the program menu of the main frame. No program menu is built:
// the selection is what the program set last, no item has data and no
// command id names an item.
#include "gui/menus.h"

static int menuSelectionIndex = -1;

int menuSelection()
{
    return menuSelectionIndex;
}

void setMenuSelection(int index)
{
    menuSelectionIndex = index;
}

const char* menuItemData(int index)
{
    return nullptr;
}

void dispatchMenuCommand(int id) {}
