// windowobject.h - the window object, base of everything the framework
// shows: its fields, flags and their setters, event dispatch, focus and
// selection, registration, palette resolution and the mapping of raw key
// and mouse events to logical events (windowobject.cpp), and the half that
// talks to the window system: its window, messages, drawing, coordinates,
// drag and drop and edit mode (windowobject_os.cpp).
#pragma once

#include <cstdint>

#include "regclean/framework/element.h"
#include "regclean/framework/event.h"
#include "regclean/framework/image.h"
#include "regclean/framework/position.h"
#include "regclean/platform/window.h"

class ZafDisplay;
class ZafEventQueue;
class ZafWindowManager;
class ZafWindowObject;

// A row of a logical-event table; a table ends with the row of code 9999.
struct ZafEventMap {
    int32_t logicalCode;
    int32_t category;           // ZAF_EVENT_KEY or ZAF_EVENT_MOUSE
    int32_t rawCode;
    int32_t modifiers;
};

// Raw codes and modifiers that TranslateOSEvent writes.
enum : int32_t {
    ZAF_KEY_SHIFT = 3, ZAF_KEY_CTRL = 4, ZAF_KEY_ALT = 8, ZAF_KEY_NUM_LOCK = 32, ZAF_KEY_CAPS_LOCK = 64,
    ZAF_KEY_INSERT = 128, ZAF_KEY_DOWN = 512, ZAF_KEY_UP = 1024, ZAF_MOUSE_DOUBLE = 2048,
    ZAF_MOUSE_LEFT_DRAG = 256, ZAF_MOUSE_RIGHT_DRAG = 512, ZAF_MOUSE_MIDDLE_DRAG = 1024,
    ZAF_MOUSE_LEFT_RELEASE = 4096, ZAF_MOUSE_RIGHT_RELEASE = 8192, ZAF_MOUSE_MIDDLE_RELEASE = 16384,
    ZAF_MOUSE_LEFT_PRESS = 4352, ZAF_MOUSE_RIGHT_PRESS = 8704, ZAF_MOUSE_MIDDLE_PRESS = 17408,
};

// Logical codes of the event tables and of edit mode.
enum : int32_t {
    L_MOVE = 1001, L_SELECT = 1002, L_BEGIN_SELECT = 1003, L_CONTINUE_SELECT = 1004, L_END_SELECT = 1005,
    L_BEGIN_ESCAPE = 1006, L_CONTINUE_ESCAPE = 1007, L_END_ESCAPE = 1008, L_HELP = 1009, L_CANCEL = 1010,
    L_DOUBLE_CLICK = 1012, L_UP = 1050, L_DOWN = 1051, L_LEFT = 1052, L_RIGHT = 1053, L_PREVIOUS = 1054,
    L_NEXT = 1055, L_PGUP = 1058, L_PGDN = 1059,
    ZAF_EVENT_EDIT_PRESS = -4500, ZAF_EVENT_EDIT_SELECT = -4501, ZAF_EVENT_EDIT_MOVED = -4502,
};

// Drag and drop events.
enum : int32_t {
    ZAF_EVENT_DROP_MOVE_QUERY = -403, ZAF_EVENT_DROP_COPY_QUERY = -404, ZAF_EVENT_DROP_MOVE = -405,
    ZAF_EVENT_DROP_COPY = -406, ZAF_EVENT_DROP_LINK_QUERY = -407, ZAF_EVENT_DROP_LINK = -408,
    ZAF_EVENT_DRAG_BEGIN = -409, ZAF_EVENT_DRAG_END = -410, ZAF_EVENT_DROP_DEFAULT_QUERY = -411,
    ZAF_EVENT_DROP_DEFAULT = -412,
};

// Palette types and state bits.
enum : int {
    ZAF_PM_TEXT = 8, ZAF_PM_BACKGROUND = 2, ZAF_PM_LIGHT_SHADOW = 32, ZAF_PM_DARK_SHADOW = 64,
    ZAF_PM_FOCUS = 128, ZAF_PM_ANY_TYPE = 0xFFFF, ZAF_PM_ANY_STATE = 0xFFFF,
    ZAF_PM_ACTIVE = 1, ZAF_PM_CURRENT = 2, ZAF_PM_INACTIVE = 4, ZAF_PM_SELECTED = 8, ZAF_PM_DISABLED = 16,
    ZAF_PM_ENABLED = 32, ZAF_PM_NOT_SELECTED = 64, ZAF_PM_NOT_CURRENT = 128,
};
// Palette markers.
enum : int8_t {
    ZAF_INHERIT = -1, ZAF_SYSTEM = -2, ZAF_FROM_PARENT = -3,
    ZAF_COLOR_INHERIT = -2, ZAF_COLOR_SYSTEM = -3, ZAF_COLOR_FROM_PARENT = -4,
};

// The windows OSHandle answers: the object's own window (its client area,
// or its parent's window for an object without one), or the frame window
// around it where it has a frame of its own (a window with a frame; every
// other object answers its own window for both).
enum : int { ZAF_OS_WINDOW = 0, ZAF_OS_FRAME = 2 };

using ZafUserFunction = int (*)(ZafWindowObject* object, ZafEvent& event, int code);
using ZafUserDispatch = int (ZafWindowObject::*)(const ZafEvent& event, int code);

// State: the object is on screen while screenID (its window handle, or
// its parent's for an object without a window of its own) is not null;
// the setters documented as "off screen only" change nothing then.
class ZafWindowObject : public ZafElement {
public:
    // Set by the first window manager and cleared by it.
    static ZafDisplay* display;
    static ZafEventQueue* eventManager;
    static ZafWindowManager* windowManager;
    static const ZafEventMap eventMap[];
    static const ZafPaletteStruct paletteMap[];

    ZafWindowObject(int left, int top, int width, int height);
    ZafWindowObject(const ZafWindowObject& source);
    ~ZafWindowObject() override;

    ZAF_CLASS_IDENTITY;

    virtual int HandleEvent(const ZafEvent& event);
    virtual ZafWindowObject* FindObject(const char* path);
    virtual ZafWindowObject* FindObject(ZafNumberID numberID);
    virtual ZafRegion InteriorRegion(ZafWindowObject* child, int which = 0);
    virtual ZafWindowObject* Duplicate() { return new ZafWindowObject(*this); }
    virtual ZafWindowObject* FocusObject() { return focus ? this : nullptr; }
    virtual ZafRegion Region() const { return zafRegion; }
    virtual ZafWindowObject* RootWindow();
    virtual const char* Text() { return nullptr; }
    virtual int Query(int code, void* data) { return 0; }
    virtual const char* SetStatusTip(const char* text);
    virtual const char* SetHelpContext(const char* text);
    virtual const char* SetQuickTip(const char* text);
    virtual ZafRegion SetRegion(const ZafRegion& region);
    virtual int SetText(const char* text) { return 1; }
    virtual ZafUserFunction SetUserFunction(ZafUserFunction function) { return userFunction = function; }
    virtual bool IsChanged() { return changed; }
    virtual bool CanDragCopy() const { return dragCopy; }
    virtual bool IsDisabled(bool inherit = true) const;
    virtual bool IsDragSource() const { return dragCopy || dragLink || dragMove; }
    virtual bool CanDragLink() const { return dragLink; }
    virtual bool CanDragMove() const { return dragMove; }
    virtual ZafData* AttachedData() { return nullptr; }
    virtual bool SetAcceptDrop(bool flag) { return acceptDrop = flag; }
    virtual bool SetUpdatesEnabled(bool flag);
    virtual int SetBackgroundColor(int color, int monoColor);
    virtual bool SetBordered(bool flag) { return StoreOffScreen(bordered, flag); }
    virtual bool SetChanged(bool flag) { return changed = flag; }
    virtual bool SetDragCopy(bool flag) { return dragCopy = flag; }
    virtual bool SetDisabled(bool flag);
    virtual int32_t SetUserValue(int32_t value) { return userValue = value; }
    virtual bool SetFocus(bool flag);
    virtual int SetFont(int font);
    virtual bool SetDragLink(bool flag) { return dragLink = flag; }
    virtual bool SetDragMove(bool flag) { return dragMove = flag; }
    virtual bool SetFocusBlocked(bool flag) { return focusBlocked = flag; }
    virtual bool SetNativeDraw(bool flag) { return StoreOffScreen(nativeDraw, flag); }
    virtual bool SetParentDrawsBorder(bool flag) { return StoreOffScreen(parentDrawsBorder, flag); }
    virtual bool SetParentDrawsFocus(bool flag) { return StoreOffScreen(parentDrawsFocus, flag); }
    virtual bool SetUseParentPalette(bool flag) { return StoreOffScreen(useParentPalette, flag); }
    virtual int SetPlacement(int kind) { return StoreOffScreen(placement, static_cast<int32_t>(kind)); }
    virtual bool SetSelected(bool flag);
    virtual int SetAttachedData(ZafData* data) { return 1; }
    virtual int SetTextColor(int color, int monoColor);
    virtual bool SetVisible(bool flag);
    virtual bool ToggleSelected() { return SetSelected(!selected); }
    virtual ZafPaletteData* SetPalette(ZafPaletteData* data);
    virtual void ConvertCoordinates(int kind) { ConvertRegion(zafRegion, kind); }
    virtual void ConvertRegion(ZafRegion& region, int kind);
    virtual bool IsEditMode() const { return editMode; }
    virtual int SetCoordinateKind(int kind);
    virtual bool SetEditMode(bool flag) { return StoreOffScreen(editMode, flag); }
    virtual bool SetDecoration(bool flag) { return decoration = false; }
    virtual bool SetOwnWindow(bool flag);
    virtual int DragDropEvent(const ZafEvent& event);
    virtual int MoveSizeLoop(const ZafEvent& event);
    virtual int NavigateEvent(const ZafEvent& event) { return event.type; }
    virtual ZafWindowObject* ChangeFocus(ZafWindowObject* object, bool focus);
    virtual int ChangeSelection(ZafWindowObject* object, bool selected);
    virtual int ScrollEvent(const ZafEvent& event) { return event.type; }
    virtual ZafRegion BeginDraw();
    virtual int Draw(const ZafEvent& event, int code);
    virtual int DrawBackground(ZafRegion& region, int code);
    virtual int DrawBorder(ZafRegion& region, int code);
    virtual int DrawFocus(ZafRegion& region, int code);
    virtual int DrawEdges(ZafRegion& region, int depth, int code);
    virtual void EndDraw();
    virtual void PaintHook() {}
    virtual ZafPaletteEntry MapPalette(int type, int state);
    virtual ZafRegion DrawRegion(ZafWindowObject* object, const ZafRegion* region);
    virtual ZafPosition ToOwnerPoint(ZafWindowObject* object, const ZafPosition* point);
    virtual ZafRegion ToOwnerRegion(ZafWindowObject* object, const ZafRegion* region);
    virtual ZafPosition ToScreenPoint(const ZafPosition& point);
    virtual ZafPosition FromScreenPoint(const ZafPosition& point);
    virtual bool TranslateOSEvent(ZafEvent& event);
    virtual ZafPosition FromOwnerPoint(ZafWindowObject* object, const ZafPosition* point);
    virtual ZafRegion FromOwnerRegion(ZafWindowObject* object, const ZafRegion* region);
    virtual int PaletteState();
    virtual void MapSystemColors(ZafPaletteEntry& entry, int type, int state);
    virtual WindowHandle OSHandle(int kind = ZAF_OS_WINDOW) { return screenID; }
    virtual void UpdatePosition();
    virtual int ApplyPalette(int type, int state);
    virtual const ZafPaletteEntry* DefaultPalette(int type, int state) { return LookupPalette(paletteMap, type, state); }
    virtual int MapEvent(const ZafEventMap* table, ZafEvent& event);
    virtual const ZafPaletteEntry* LookupPalette(const ZafPaletteStruct* table, int type, int state);
    virtual void AttachToOS();
    virtual int HandleOSMessage(const ZafEvent& event);
    virtual void CreateOSWindow();
    virtual int RefreshListEntry();

    // The user function called with the object, a copy of the event and the code.
    int callUserFunction(const ZafEvent& event, int code);
    ZafUserDispatch SetUserDispatch(ZafUserDispatch dispatch) { return userDispatch = dispatch; }

    ZafWindowObject* Parent() const { return parent; }
    WindowHandle ScreenID() const { return screenID; }
    void SetScreenID(WindowHandle handle) { screenID = handle; }
    bool OnScreen() const { return screenID != nullptr; }
    bool Focus() const { return focus; }
    bool FocusBlocked() const { return focusBlocked; }
    // This object or an ancestor is focus blocked.
    bool FocusBlockedInherited() const;
    bool Selected() const { return selected; }
    bool Visible() const { return visible; }
    bool UpdatesEnabled() const { return updatesEnabled; }
    bool NativeDraw() const { return nativeDraw; }
    bool Bordered() const { return bordered; }
    bool IsDecoration() const { return decoration; }
    bool OwnWindow() const { return ownWindow; }
    bool AcceptDrop() const { return acceptDrop; }
    int Placement() const { return placement; }
    int CoordinateKind() const { return coordinateKind; }
    int32_t UserValue() const { return userValue; }
    const char* QuickTip() const { return quickTip; }
    const char* StatusTip() const { return statusTip; }
    const char* HelpContext() const { return helpContext; }
    ZafPaletteData* PaletteData() const { return paletteData; }
    ZafRegion LastRegion() const { return lastRegion; }
    // The region the object takes on screen; Region() may answer the one the
    // program asked for before the object adjusted it (a button's auto size).
    const ZafRegion& PlacedRegion() const { return zafRegion; }

protected:
    friend class ZafWindow;
    friend class ZafWindowManager;
    ZafWindowObject* parent = nullptr;
    WindowHandle screenID = nullptr;
    ZafRegion zafRegion;
    int32_t reserved1 = 0;
    int16_t reserved2 = 0, reserved3 = 0;
    char* reservedString = nullptr;
    ZafPaletteData* paletteData = nullptr;
    ZafUserFunction userFunction = nullptr;
    ZafUserDispatch userDispatch = &ZafWindowObject::callUserFunction;
    bool acceptDrop = false, dragCopy = false, dragLink = false, dragMove = false;
    int32_t coordinateKind = 0;
    int32_t placement = 0;
    bool changed = false, editMode = false, focus = false, focusBlocked = false, disabled = false;
    bool nativeDraw = true, parentDrawsBorder = false, parentDrawsFocus = false, useParentPalette = false;
    bool selected = false, decoration = false, ownWindow = true, visible = true, updatesEnabled = true;
    bool bordered = false;
    int32_t userValue = 0;
    char* helpContext = nullptr;
    char* quickTip = nullptr;
    char* statusTip = nullptr;
    ZafRegion lastRegion{-1, -1, -2, -2, 2};

    // The object that places this one: its parent, else the window manager
    // (null for the window manager itself).
    ZafWindowObject* Holder() const;
    // Stores flag in the field; answers whether the field changed.
    static bool StoreFlag(bool& field, bool flag)
    {
        if (field == flag)
            return false;
        field = flag;
        return true;
    }
    // A changed flag shown on screen: by the native window's own call when
    // the native window shows it, else by a redisplay.
    template <typename NativeCall>
    void ShowFlag(bool native, NativeCall call)
    {
        if (native)
            call();
        else
            HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
    }
    // Sends ZAF_EVENT_MOVED and ZAF_EVENT_SIZED as asked, with the last
    // region as data; the last region becomes the region.
    void ReportMoveSize(bool moved, bool sized);
    // A setter whose value counts only while the object is off screen.
    template <typename T>
    T StoreOffScreen(T& field, T value)
    {
        if (!screenID)
            field = value;
        return field;
    }
    // Registration: the region in pixels, a number ID and a string ID.
    void Register();
    // The object and every ancestor are visible with updates enabled.
    bool ShownWithUpdates() const;
    // The handling of key and mouse events while in edit mode.
    int EditModeEvent(const ZafEvent& event);
    static void paletteNotify(ZafElement* observer, uint32_t flags);
    // The own palette entry of a type and state, created when missing.
    ZafPaletteEntry OwnPaletteEntry(int type, int state);
    void StoreOwnPaletteEntry(int type, int state, const ZafPaletteEntry& entry);
    // Sets the colour and the mono colour of the own palette entry of a type
    // and state: its background, else its foreground.
    void SetOwnColor(int type, int state, bool background, int color, int monoColor);
    // The creation sequence of ZAF_EVENT_CREATE.
    void CreateSequence();
    // The handling of the events -28, -27, -26, -20, -17, -16 and -10.
    int WindowSystemEvent(const ZafEvent& event);
    // WM_MOUSEMOVE, button and drag handling.
    int MouseMessage(const ZafEvent& event);
    // WM_DRAWITEM: Draw on the item's context with the item's focus (and,
    // but for buttons, selection) state.
    int DrawItem(const ZafEvent& event);
    // WM_CTLCOLOR*: the context takes the text and background colours; the
    // answer is the token of a brush of the background colour.
    int ControlColor(const ZafEvent& event);
    int DragStep(const ZafEvent& event, bool buttonUp);
};

// A palette entry of the seven fields, its RGB values 0.
ZafPaletteEntry zafPaletteEntry(int8_t line, int8_t fill, int8_t fg, int8_t bg, int8_t monoFg, int8_t monoBg,
                                int8_t font);
// The ZAF_EVENT_OS event of a window message.
ZafEvent zafOSEvent(WindowHandle window, unsigned message, WParam wParam, LParam lParam);

// The colour of a palette entry's foreground or background: its RGB value
// for a system colour, else the display's colour of the index.
ColorRef zafPaletteColor(const ZafPaletteEntry& entry, bool foreground);
// A palette colour still left to the system (ZAF_COLOR_SYSTEM without a
// value) takes the colour given; any other keeps its own.
void zafSetSystemColor(int8_t index, int32_t& rgb, ColorRef color);

// An event's answer is an int, too narrow for a brush handle: control-colour
// answers are tokens of brushes kept for the life of the process, which the
// window procedure turns back into the brush (null for 0 or an unknown token).
int zafControlBrushToken(ColorRef color);
GdiHandle zafControlBrush(int token);

// Frees a heap string and answers a heap copy of text (null for null).
char* zafReplaceString(char* old, const char* text);

// Process-wide state of mouse tracking: the identifier of the mouse-leave
// timer (0 while none runs).
extern uintptr_t zafLeaveTimer;

// What a default drop of the drag object does: ZAF_EVENT_DROP_MOVE when it
// can be moved, else ZAF_EVENT_DROP_COPY when it can be copied, else
// ZAF_EVENT_ERROR.
int zafDefaultDrop(const ZafWindowObject* dragged);

// The three routines shared by the frame-drawn decorations.
int zafDrawNothing(ZafWindowObject* object, const ZafEvent& event, int code);
int zafDecorationEvent(ZafWindowObject* object, const ZafEvent& event);

// The answers of a window object that has no window of its own and draws
// nothing (the decorations, the geometry manager): it refuses the
// properties it cannot have and keeps no user function and no tips.
template <typename Base>
class ZafInertAnswers : public Base {
public:
    using Base::Base;
    int Draw(const ZafEvent& event, int code) override { return zafDrawNothing(this, event, code); }
    void CreateOSWindow() override {}
    void UpdatePosition() override {}
    bool SetAcceptDrop(bool) override { return this->acceptDrop = false; }
    bool SetBordered(bool) override { return this->bordered = false; }
    bool SetDragCopy(bool) override { return this->dragCopy = false; }
    bool SetDragLink(bool) override { return this->dragLink = false; }
    bool SetDragMove(bool) override { return this->dragMove = false; }
    bool SetParentDrawsBorder(bool) override { return this->parentDrawsBorder = false; }
    bool SetParentDrawsFocus(bool) override { return this->parentDrawsFocus = false; }
    bool SetUseParentPalette(bool) override { return this->useParentPalette = false; }
    bool SetSelected(bool) override { return this->selected = false; }
    bool SetDecoration(bool) override { return this->decoration = true; }
    ZafUserFunction SetUserFunction(ZafUserFunction) override { return this->userFunction = nullptr; }
    const char* SetStatusTip(const char*) override { return nullptr; }
    const char* SetHelpContext(const char*) override { return nullptr; }
    const char* SetQuickTip(const char*) override { return nullptr; }
};
