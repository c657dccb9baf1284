// menus.cpp - the menu bar of the main frame: the Preferences menu, and the
// program menu that the MENU statement builds, reads, updates and that the
// end of the program takes away again.
//
// Items are kept in menuItems by their index in the program's arrays; an
// item's depth is its indentation divided by the first indentation seen.
// menuItems is null while no program menu exists; a deleted item's slot is
// null. While a program menu is being built, placeholderMenu (an empty menu
// with an empty title) keeps the bar from being empty.
#include "gui/windows/menus.h"

#include <cstring>
#include <vector>
#include <wx/menu.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "gui/models/keyqueue.h"
#include "gui/toolkit/baseframe.h"
#include "gui/toolkit/wxtext.h"
#include "gui/windows/mainwindows.h"
#include "link/fieldsconfig.h"
#include "link/keycodes.h"
#include "screen/keyspec.h"

// Last: the toolkit's C headers.
#include <gtk/gtk.h>

namespace {

MenuMaintainer** menuItems = nullptr;
int32_t menuItemCount = 0;
int32_t menuSelectionIndex = -1;
bool menuBarCreated = false;
wxMenu* preferencesMenu = nullptr;
wxMenu* placeholderMenu = nullptr;

wxMenuBar* frameBar()
{
    BaseFrame* frame = menuBarFrame();
    return frame ? frame->GetMenuBar() : nullptr;
}

char* copyText(const char* text)
{
    return ZV_STRDUP(text ? text : "");
}

// The position of a level-0 item's menu in the bar, -1 when it is not there.
int barPosition(wxMenuBar* parentBar, wxMenu* menuObject)
{
    if (!parentBar)
        zvassert("parentBar", "menus", __LINE__);
    if (!menuObject)
        zvassert("menuObject", "menus", __LINE__);
    for (size_t i = 0; i < parentBar->GetMenuCount(); i++)
        if (parentBar->GetMenu(i) == menuObject)
            return static_cast<int>(i);
    return -1;
}

wxItemKind itemKind(const MenuMaintainer* item)
{
    return item->radioGroup ? wxITEM_RADIO : item->checkable ? wxITEM_CHECK : wxITEM_NORMAL;
}

void freezeBar(wxMenuBar* bar)
{
    if (bar)
        bar->Freeze();
}

// The widest bar the toolkit can show: no native window is wider than
// 32767 pixels, and a bar that asks for more makes the frame ask for it.
constexpr gint BAR_WIDTH_LIMIT = 32000;

// Shows the bar's menus from the left as far as they fit in the widest bar
// the toolkit can show, and hides the rest: a bar of thousands of
// top-level menus would ask for a frame the toolkit cannot make (menus
// that far right lie beyond any screen).
void fitBarToToolkit(wxMenuBar* bar)
{
    GtkWidget* widget = bar->GetHandle();
    if (!widget || !GTK_IS_MENU_SHELL(widget))
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    gint used = 0;
    for (GList* child = children; child; child = child->next) {
        GtkWidget* item = GTK_WIDGET(child->data);
        gint minimum = 0, natural = 0;
        gtk_widget_get_preferred_width(item, &minimum, &natural);
        used += minimum;
        if (used <= BAR_WIDTH_LIMIT)
            gtk_widget_show(item);
        else
            gtk_widget_hide(item);
    }
    g_list_free(children);
}

void thawBar(wxMenuBar* bar)
{
    if (!bar)
        return;
    fitBarToToolkit(bar);
    bar->Thaw();
    bar->Refresh();
}

// The element i of a string value (an array, or a scalar as one element),
// up to MENU_TEXT_LIMIT characters.
std::string elementText(const dictEntry* value, int32_t i)
{
    uint8_t* data;
    int32_t size, count;
    dictEntryData(const_cast<dictEntry*>(value), &data, &size, &count);
    if (i < 0 || i >= count)
        return std::string();
    const uint8_t* element = data + static_cast<int64_t>(i) * size;
    const int32_t length = clampBetween(0, minOf(MENU_TEXT_LIMIT, size - 2), countedLength(element));
    return std::string(countedBytes(element), static_cast<size_t>(length));
}

bool isStringValue(const dictEntry* value)
{
    return value && value->isString() && value->elementCount() >= 0;
}

// ---- deleting items ---------------------------------------------------------------

// The level-0 menus to take out of the bar, in the order of their items.
// The bar holds the program's level-0 menus in that order, so each is looked
// for where the one before it was taken out: when the whole program menu
// goes that is the bar's head every time. Asking the toolkit for the menu at
// a position walks its list from the head, and a search from the head for
// every menu made taking down n menus cost about n^3/6 steps.
void takeOutOfBar(wxMenuBar* bar, const std::vector<wxMenu*>& menus)
{
    std::vector<wxMenu*> removed;
    removed.reserve(menus.size());
    size_t position = 0;
    for (wxMenu* menu : menus) {
        if (position >= bar->GetMenuCount() || bar->GetMenu(position) != menu) {
            const int found = barPosition(bar, menu);
            if (found < 0) {
                removed.push_back(menu);
                continue;
            }
            position = static_cast<size_t>(found);
        }
        wxMenu* old = bar->Remove(position);
        if (old != menu)
            zvassert("old == menuObject", "menus", __LINE__);
        removed.push_back(old);
    }
    // The toolkit keeps the menus it made in a list, the newest at its head,
    // and each deleted menu is looked for from there: deleting the newest
    // first finds each at once, where the oldest first walks the whole list.
    for (auto menu = removed.rbegin(); menu != removed.rend(); ++menu)
        delete *menu;
}

// The item goes; a level-0 menu the frame's bar holds is handed to leaving
// (taken out of the bar and deleted by the caller).
void deleteItem(int32_t index, std::vector<wxMenu*>& leaving)
{
    MenuMaintainer* item = menuItems[index];
    const bool parentGoes = item->parentIndex >= 0 && menuItems[item->parentIndex] &&
                            menuItems[item->parentIndex]->markedForDeletion;
    if (!parentGoes) {
        if (item->level == 0 && item->menuBar && item->submenu && item->menuBar == frameBar()) {
            leaving.push_back(item->submenu);
        } else if (item->level == 0) {
            // A menu in another bar is taken out of it first; one never put
            // in a bar (no frame) is deleted all the same.
            const int position = item->menuBar && item->submenu ? barPosition(item->menuBar, item->submenu) : -1;
            if (position >= 0 && item->menuBar->Remove(static_cast<size_t>(position)) != item->submenu)
                zvassert("old == menuObject", "menus", __LINE__);
            delete item->submenu;
        } else if (item->parentMenu && item->menuItem) {
            // Destroying the item deletes the submenu it opens.
            item->parentMenu->Destroy(item->menuItem);
        }
    }
    // An item never attached (a definition refused) owns its submenu.
    if (item->level > 0 && !item->menuItem)
        delete item->submenu;
    ZV_DELETE(item);
    menuItems[index] = nullptr;
}

void deleteMarkedItems()
{
    wxMenuBar* bar = frameBar();
    freezeBar(bar);
    // From the last item to the first, so that an item still sees whether
    // its parent goes too.
    std::vector<wxMenu*> leaving;
    for (int32_t i = menuItemCount - 1; i >= 0; i--)
        if (menuItems[i] && menuItems[i]->markedForDeletion)
            deleteItem(i, leaving);
    if (bar)
        takeOutOfBar(bar, std::vector<wxMenu*>(leaving.rbegin(), leaving.rend()));
    thawBar(bar);
}

// Every item goes: no program menu is left.
void deleteAllItems()
{
    if (menuItems) {
        for (int32_t i = 0; i < menuItemCount; i++)
            if (menuItems[i])
                menuItems[i]->markedForDeletion = 1;
        deleteMarkedItems();
        ZV_FREE(menuItems);
        menuItems = nullptr;
    }
    menuItemCount = 0;
    menuSelectionIndex = -1;
}

void resetMenus(bool restorePreferences)
{
    wxMenuBar* bar = frameBar();
    freezeBar(bar);
    if (bar) {
        if (!restorePreferences && !placeholderMenu) {
            placeholderMenu = new wxMenu;
            // The toolkit takes no menu without a title: a blank one.
            bar->Append(placeholderMenu, " ");
        }
        if (restorePreferences && !preferencesMenu)
            preferencesMenu = createPreferencesMenu(bar, ID_SAVE_TERMINAL_SETTINGS);
        if (!restorePreferences && preferencesMenu) {
            const int position = barPosition(bar, preferencesMenu);
            if (position >= 0)
                delete bar->Remove(static_cast<size_t>(position));
            preferencesMenu = nullptr;
        }
        if (restorePreferences && placeholderMenu) {
            const int position = barPosition(bar, placeholderMenu);
            if (position >= 0)
                delete bar->Remove(static_cast<size_t>(position));
            placeholderMenu = nullptr;
        }
    }
    deleteAllItems();
    thawBar(bar);
}

// ---- building ---------------------------------------------------------------------

int buildMenuItems(const dictEntry* texts, const dictEntry* data, const dictEntry* status)
{
    if (!isStringValue(texts) || !isStringValue(data) || !isStringValue(status))
        return ERR_MENU_DEFINITION;
    const int32_t count = texts->elementCount();
    if (data->elementCount() != count || status->elementCount() != count)
        return ERR_MENU_DEFINITION;
    menuItems = static_cast<MenuMaintainer**>(ZV_CALLOC(maxOf(count, 1), sizeof(MenuMaintainer*)));
    if (!menuItems)
        return ERR_OUT_OF_MEMORY;
    menuItemCount = count;
    int32_t parentByLevel[MENU_MAX_LEVEL + 1];
    for (int32_t& parent : parentByLevel)
        parent = -1;
    int32_t unit = 0, previousLevel = -1;
    for (int32_t i = 0; i < count; i++) {
        const std::string text = elementText(texts, i);
        if (text.empty()) {
            menuItemCount = i;
            return 0;
        }
        // Every item needs a command id of its own.
        if (i >= MENU_MAX_ITEMS)
            return ERR_MENU_DEFINITION;
        const int32_t blanks = static_cast<int32_t>(text.find_first_not_of(' ') == std::string::npos
                                                        ? text.size()
                                                        : text.find_first_not_of(' '));
        if (blanks > 0 && unit == 0)
            unit = blanks;
        if (unit > 0 && blanks % unit != 0)
            return ERR_MENU_DEFINITION;
        const int32_t level = unit > 0 ? blanks / unit : 0;
        if (level > previousLevel + 1 || level > MENU_MAX_LEVEL)
            return ERR_MENU_DEFINITION;
        auto* item = ZV_NEW MenuMaintainer(text.c_str() + blanks, elementText(data, i).c_str(),
                                           elementText(status, i).c_str(), level, MENU_FIRST_PROGRAM_ID + i);
        if (level == 0) {
            item->menuBar = frameBar();
        } else {
            MenuMaintainer* parent = menuItems[parentByLevel[level - 1]];
            item->parentIndex = parentByLevel[level - 1];
            // Without a frame (no display) the items are kept without menus.
            if (!parent->submenu && frameBar())
                parent->submenu = new wxMenu;
            item->parentMenu = parent->submenu;
        }
        menuItems[i] = item;
        parentByLevel[level] = i;
        if (level < MENU_MAX_LEVEL)
            parentByLevel[level + 1] = -1;
        previousLevel = level;
    }
    return 0;
}

void applyItemState(MenuMaintainer* item)
{
    if (!item->menuItem)
        return;
    // A radio item is unchecked by checking another of its group.
    if (item->checkable && (item->checked || !item->radioGroup))
        item->menuItem->Check(item->checked != 0);
    item->menuItem->Enable(!item->protectedItem);
}

void attachItem(MenuMaintainer* item)
{
    if (item->level > 0) {
        if (!item->parentMenu)
            return;
        const wxString text = bytesToWx(item->text);
        wxMenuItem* entry;
        if (item->submenu)
            entry = new wxMenuItem(item->parentMenu, item->commandId, text, wxString(), wxITEM_NORMAL, item->submenu);
        else if (item->separator)
            entry = new wxMenuItem(item->parentMenu, wxID_SEPARATOR, wxString(), wxString(), wxITEM_SEPARATOR);
        else
            entry = new wxMenuItem(item->parentMenu, item->commandId, text, wxString(), itemKind(item));
        item->menuItem = item->parentMenu->Append(entry);
        if (!item->separator)
            applyItemState(item);
        return;
    }
    if (!item->menuBar)
        return;
    if (!item->submenu)
        item->submenu = new wxMenu;
    if (placeholderMenu) {
        item->menuBar->Insert(0, item->submenu, bytesToWx(item->text));
        const int position = barPosition(item->menuBar, placeholderMenu);
        if (position >= 0)
            delete item->menuBar->Remove(static_cast<size_t>(position));
        placeholderMenu = nullptr;
    } else {
        item->menuBar->Append(item->submenu, bytesToWx(item->text));
    }
}

// ---- updating ---------------------------------------------------------------------

// The element in the definition's layout: its indentation is no part of
// the text (an indented "-" stays a separator, "&" a mnemonic).
void updateItemText(MenuMaintainer* item, const std::string& text)
{
    const size_t start = text.find_first_not_of(' ');
    item->setText(start == std::string::npos ? "" : text.c_str() + start);
    if (item->separator)
        return;
    if (item->level == 0) {
        if (!item->menuBar || !item->submenu)
            return;
        const int position = barPosition(item->menuBar, item->submenu);
        if (position < 0)
            zvassert("Menu bar position not found.", "menus", __LINE__);
        item->menuBar->SetMenuLabel(static_cast<size_t>(position), bytesToWx(item->text));
    } else if (item->menuItem) {
        item->menuItem->SetItemLabel(bytesToWx(item->text));
    }
}

void updateItemStatus(MenuMaintainer* item, const std::string& status)
{
    item->parseStatus(status.data(), static_cast<int32_t>(status.size()));
    if (item->separator || item->level == 0)
        return;
    applyItemState(item);
}

}  // namespace

// ---- MenuMaintainer ---------------------------------------------------------------------

MenuMaintainer::MenuMaintainer(const char* text, const char* data, const char* status, int32_t level,
                               int32_t commandId)
    : level(level), commandId(commandId)
{
    setText(text);
    setData(data);
    parseStatus(status, static_cast<int32_t>(strlen(status)));
}

MenuMaintainer::~MenuMaintainer()
{
    ZV_FREE(text);
    ZV_FREE(data);
}

void MenuMaintainer::setText(const char* newText)
{
    ZV_FREE(text);
    text = copyText(newText);
    separator = strcmp(text, "-") == 0;
    const char* ampersand = strchr(text, '&');
    hotKey = ampersand ? ampersand[1] : 0;
}

void MenuMaintainer::setData(const char* newData)
{
    ZV_FREE(data);
    data = copyText(newData);
}

// ---- the bar ----------------------------------------------------------------------

// The saving item names the session whose places it saves.
static wxString savingItemLabel()
{
    char label[64];
    snprintf(label, sizeof label, "&Save Font, Size, Pos (%d)", static_cast<int>(Clientfieldsconfig.sessionID));
    return bytesToWx(label);
}

wxMenu* createPreferencesMenu(wxMenuBar* bar, int id)
{
    auto* menu = new wxMenu;
    menu->Append(id, savingItemLabel(), "Save Font, Size, Position");
    menu->AppendSeparator();
    bar->Insert(0, menu, "&Preferences");
    return menu;
}

void createMenuBar()
{
    BaseFrame* frame = menuBarFrame();
    if (!frame)
        return;
    // The frame is made with its bar (a bar added to a shown frame changes
    // the least size the frame asks for after a window manager placed it):
    // the first screen takes that bar, its saving item naming the session
    // known by now.
    wxMenu* madeWith = nullptr;
    if (!menuBarCreated && frame->GetMenuBar() && frame->GetMenuBar()->GetMenuCount() == 1) {
        if (wxMenuItem* item = frame->GetMenuBar()->FindItem(ID_SAVE_TERMINAL_SETTINGS, &madeWith)) {
            item->SetItemLabel(savingItemLabel());
            preferencesMenu = madeWith;
            placeholderMenu = nullptr;
            menuBarCreated = true;
            return;
        }
    }
    if (!menuBarCreated || !frame->GetMenuBar()) {
        auto* bar = new wxMenuBar;
        preferencesMenu = createPreferencesMenu(bar, ID_SAVE_TERMINAL_SETTINGS);
        placeholderMenu = nullptr;
        frame->SetMenuBar(bar);
        menuBarCreated = true;
        return;
    }
    if (menuItems)
        resetMenus(true);
}

int defineMenu(const dictEntry* texts, const dictEntry* data, const dictEntry* status)
{
    wxMenuBar* bar = frameBar();
    freezeBar(bar);
    resetMenus(false);
    int error = buildMenuItems(texts, data, status);
    if (error) {
        resetMenus(true);
        thawBar(bar);
        return error;
    }
    for (int32_t level = MENU_MAX_LEVEL; level >= 0; level--)
        for (int32_t i = 0; i < menuItemCount; i++)
            if (menuItems[i] && menuItems[i]->level == level)
                attachItem(menuItems[i]);
    // Elements after an empty text are no items.
    thawBar(bar);
    return 0;
}

int32_t menuItemCountNow()
{
    return menuItemCount;
}

std::string menuItemText(int32_t index, int which)
{
    if (!menuItems || index < 0 || index >= menuItemCount || !menuItems[index])
        return std::string();
    const MenuMaintainer* item = menuItems[index];
    switch (which) {
    case '"': return item->text;
    case '#': return item->data;
    case '$': return item->statusText(isMenuItemChecked(index));
    default: return std::string();
    }
}

int updateMenuItems(int which, const dictEntry* values)
{
    if (!menuItems)
        return ERR_NO_MENU;
    if (!isStringValue(values))
        return ERR_MENU_DEFINITION;
    const int32_t count = minOf(menuItemCount, values->elementCount());
    for (int32_t i = 0; i < count; i++) {
        MenuMaintainer* item = menuItems[i];
        if (!item)
            continue;
        const std::string value = elementText(values, i);
        switch (which) {
        case '"': updateItemText(item, value); break;
        case '#': item->setData(value.c_str()); break;
        case '$': updateItemStatus(item, value); break;
        default: break;
        }
    }
    return 0;
}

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
    if (!menuItems || index < 0 || index >= menuItemCount || !menuItems[index])
        return nullptr;
    return menuItems[index]->data;
}

void removeMenu()
{
    if (!menuItems)
        return;
    // Kept from the last to the first: an item stays while a later kept
    // item hangs under it (a kept item marks its parent as it is passed).
    std::vector<bool> holdsKept(static_cast<size_t>(menuItemCount), false);
    bool anyKept = false;
    for (int32_t i = menuItemCount - 1; i >= 0; i--) {
        MenuMaintainer* item = menuItems[i];
        if (!item)
            continue;
        const bool keep = item->retain != 0 || holdsKept[static_cast<size_t>(i)];
        if (keep && item->parentIndex >= 0 && item->parentIndex < i)
            holdsKept[static_cast<size_t>(item->parentIndex)] = true;
        item->markedForDeletion = keep ? 0 : 1;
        anyKept |= keep;
    }
    if (anyKept)
        deleteMarkedItems();
    else
        resetMenus(true);
}

void onMenuCommand(int id)
{
    if (!menuItems)
        return;
    for (int32_t i = 0; i < menuItemCount; i++) {
        MenuMaintainer* item = menuItems[i];
        if (!item || item->commandId != id)
            continue;
        menuSelectionIndex = i;
        if (item->sendsKey)
            pushKey(item->sentKey(), nullptr);
    }
}

bool hasMenuHotKey(int character)
{
    if (!menuItems || character == 0)
        return false;
    const int wanted = BETWEEN('a', 'z', character) ? character - 32 : character;
    for (int32_t i = 0; i < menuItemCount; i++) {
        if (!menuItems[i] || !menuItems[i]->hotKey)
            continue;
        int key = static_cast<unsigned char>(menuItems[i]->hotKey);
        if (BETWEEN('a', 'z', key))
            key -= 32;
        if (key == wanted)
            return true;
    }
    return false;
}

bool isMenuItemChecked(int32_t index)
{
    if (!menuItems || index < 0 || index >= menuItemCount || !menuItems[index])
        return false;
    const MenuMaintainer* item = menuItems[index];
    if (!item->menuItem)
        return item->checkable && item->checked;
    return item->checkable && item->menuItem->IsCheckable() && item->menuItem->IsChecked();
}

void releaseMenus()
{
    deleteAllItems();
    menuBarCreated = false;
    preferencesMenu = nullptr;
    placeholderMenu = nullptr;
}
