// window.h - the window: a window object that holds children and
// decorations, routes keys and hot keys to them, moves the focus by Tab and
// by regions, keeps the default button and the selection rules, and on
// screen is a frame window with a client window inside (window.cpp; the
// window-system half in window_os.cpp).
#pragma once

#include "regclean/framework/windowobject.h"

class ZafBorder;
class ZafIcon;
class ZafSystemButton;
class ZafTitle;

// State: children and decorations are owned lists; children.Current() is
// the current child (null or one of the children). clientRegion is the
// client area's size once on screen (pixels from 0,0). frameID is null
// unless the window has a frame window around its client window.
class ZafWindow : public ZafWindowObject {
public:
    static const ZafEventMap eventMap[];
    static const ZafPaletteStruct paletteMap[];
    // First sizing gives up after this many rounds of a client size that keeps changing.
    static const int FIRST_SIZING_ROUNDS = 10;

    ZafWindow(int left, int top, int width, int height);
    ZafWindow(const ZafWindow& source);
    ~ZafWindow() override;

    ZAF_CLASS_IDENTITY;

    int HandleEvent(const ZafEvent& event) override;
    ZafWindowObject* FindObject(const char* path) override;
    ZafWindowObject* FindObject(ZafNumberID numberID) override;
    ZafRegion InteriorRegion(ZafWindowObject* child, int which = 0) override;
    ZafWindowObject* Duplicate() override { return new ZafWindow(*this); }
    ZafWindowObject* FocusObject() override;
    const char* Text() override;
    int SetText(const char* text) override;
    ZafRegion SetRegion(const ZafRegion& region) override;
    bool IsChanged() override;
    bool SetChanged(bool flag) override;
    bool SetDisabled(bool flag) override;
    bool SetFocus(bool flag) override;
    bool SetDragCopy(bool flag) override { return dragCopy = false; }
    bool SetDragLink(bool flag) override { return dragLink = false; }
    bool SetDragMove(bool flag) override { return dragMove = false; }
    bool SetParentDrawsBorder(bool flag) override { return parentDrawsBorder = false; }
    bool SetParentDrawsFocus(bool flag) override { return parentDrawsFocus = false; }
    bool SetSelected(bool flag) override { return selected = false; }
    int SetCoordinateKind(int kind) override;
    ZafWindowObject* ChangeFocus(ZafWindowObject* object, bool focus) override;
    int ChangeSelection(ZafWindowObject* child, bool selected) override;
    ZafRegion BeginDraw() override;
    int Draw(const ZafEvent& event, int code) override;
    bool TranslateOSEvent(ZafEvent& event) override;
    WindowHandle OSHandle(int kind = ZAF_OS_WINDOW) override;
    void UpdatePosition() override;
    int ApplyPalette(int type, int state) override;
    const ZafPaletteEntry* DefaultPalette(int type, int state) override;
    int HandleOSMessage(const ZafEvent& event) override;
    void CreateOSWindow() override;

    virtual void DistributeEvent(const ZafEvent& event, int depth);
    virtual bool SetDestroyOnClose(bool flag) { return destroyOnClose = flag; }
    virtual bool SetCloseLocked(bool flag) { return closeLocked = flag; }
    virtual bool SetMaximized(bool flag);
    virtual bool SetMinimized(bool flag);
    virtual bool SetModal(bool flag) { return StoreOffScreen(modal, flag); }
    virtual bool SetMovable(bool flag) { return StoreOffScreen(movable, flag); }
    virtual bool SetPlainHotKeys(bool flag) { return plainHotKeys = flag; }
    virtual ZafWindow* SetOwner(ZafWindow* window);
    virtual int SetSelectionType(int type);
    virtual bool SetSizeable(bool flag) { return StoreOffScreen(sizeable, flag); }
    virtual bool SetTemporary(bool flag) { return StoreOffScreen(temporary, flag); }
    virtual ZafWindowObject* Add(ZafWindowObject* object, ZafWindowObject* position = nullptr);
    virtual ZafWindowObject* Subtract(ZafWindowObject* object);
    virtual void DestroyOSChildren();

    // Title text as string data and an extra decoration: border, maximize
    // and minimize buttons, system button, title, then the extra object.
    void AddDecorations(const char* title, ZafWindowObject* extra = nullptr);
    // The designated or the current default button of the root window.
    ZafWindowObject* defaultButton(bool designated);
    void SetDefaultButton(ZafWindowObject* button, bool designated);
    static int compareByText(ZafElement* first, ZafElement* second);
    // The order the children keep: by text when sorted and they have no
    // order of their own, none when not sorted.
    void SetChildOrder(bool sorted);
    // The decoration of a number ID, null when there is none.
    ZafWindowObject* FindDecoration(ZafNumberID numberID) const;
    // The first decoration of the number ID when it is of the class, else null.
    ZafBorder* findBorder() const;
    ZafTitle* findTitle() const;
    ZafSystemButton* findSystemButton() const;
    ZafIcon* findMinimizedIcon() const;
    // No pull-down menu class is part of this program.
    ZafWindowObject* findPullDownMenu() const { return nullptr; }

    ZafWindowObject* First() const { return static_cast<ZafWindowObject*>(children.First()); }
    ZafWindowObject* Current() const { return static_cast<ZafWindowObject*>(children.Current()); }
    ZafWindowObject* FirstDecoration() const { return static_cast<ZafWindowObject*>(decorations.First()); }
    int Count() const { return children.Count(); }
    bool DestroyOnClose() const { return destroyOnClose; }
    bool CloseLocked() const { return closeLocked; }
    bool Maximized() const { return maximized; }
    bool Minimized() const { return minimized; }
    bool Modal() const { return modal; }
    bool Movable() const { return movable; }
    bool Sizeable() const { return sizeable; }
    bool Temporary() const { return temporary; }
    bool PlainHotKeys() const { return plainHotKeys; }
    ZafWindow* Owner() const { return owner; }
    int SelectionType() const { return selectionType; }
    ZafRegion ClientRegion() const { return clientRegion; }
    WindowHandle FrameID() const { return frameID; }
    bool FirstSizingPending() const { return firstSizing; }

    // The procedure of frame windows: default procedure, then the message.
    static LResult frameWindowProc(WindowProc defaultProc, WindowHandle window, unsigned message, WParam wParam,
                                   LParam lParam);

protected:
    ZafElementList children;
    ZafElementList decorations;
    ZafWindowObject* currentDefault = nullptr;
    ZafWindowObject* designatedDefault = nullptr;
    bool destroyOnClose = true, closeLocked = false, maximized = false, minimized = false, modal = false;
    bool movable = true, plainHotKeys = false;
    ZafWindow* owner = nullptr;
    int32_t selectionType = 0;
    bool sizeable = true, temporary = false;
    ZafRegion clientRegion;
    ZafRegion restoreRegion{0, 0, 0, 0, 0};
    WindowHandle frameID = nullptr;
    bool firstSizing = true;

    // The child of this window that is or holds object, null when none.
    ZafWindowObject* ChildHolding(ZafWindowObject* object) const;
    // Tab and arrow navigation; 0 when the focus moved, else -2.
    int Navigate(int logicalCode);
    int HotKey(const ZafEvent& event);
    // Sends WM_WINDOWPOSCHANGED to the frame with its rectangle so it lays out again.
    void LayOutFrame();
    void FirstSizing();
    // WM_WINDOWPOSCHANGED of the frame or the client window.
    int PositionChanged(const ZafEvent& event);
    // WM_MENUSELECT of the frame: the open pop-up menu or the system button follows the choice.
    int MenuSelect(const ZafEvent& event);
    // Maximized or minimized: the flag of that state set, the other state
    // left with it; on screen the frame is shown so (showCommand) or restored.
    bool SetSizeState(bool& state, bool& other, bool flag, int showCommand);
};

// The frame state of a window that is neither closed by its frame nor
// maximized or minimized (a message window, and every window without a
// frame of its own): whatever is set, it stays off.
#define ZAF_FIXED_FRAME_STATE \
    bool SetDestroyOnClose(bool) override { return destroyOnClose = false; } \
    bool SetCloseLocked(bool) override { return closeLocked = false; } \
    bool SetMaximized(bool) override { return maximized = false; } \
    bool SetMinimized(bool) override { return minimized = false; }

// The frame flags of a window that is never a frame window of its own (a
// text field, a pop-up menu): whatever is set, they stay off.
#define ZAF_NO_FRAME_FLAGS \
    ZAF_FIXED_FRAME_STATE \
    bool SetModal(bool) override { return modal = false; } \
    bool SetMovable(bool) override { return movable = false; } \
    ZafWindow* SetOwner(ZafWindow*) override { return owner = nullptr; } \
    bool SetSizeable(bool) override { return sizeable = false; }

// The flags of a window that stands by itself rather than among the
// controls of another (a dialog, a pop-up menu): whatever is set, it takes
// no drops, is never disabled or kept from the focus, keeps its own palette
// and is placed as given.
#define ZAF_STANDALONE_FLAGS \
    bool SetAcceptDrop(bool) override { return acceptDrop = false; } \
    bool SetDisabled(bool) override { return disabled = false; } \
    bool SetFocusBlocked(bool) override { return focusBlocked = false; } \
    bool SetUseParentPalette(bool) override { return useParentPalette = false; } \
    int SetPlacement(int) override { return placement = 0; }

// Logical code of an event for a window: the window's table, then the
// window object's; the event's type when neither maps it.
int mapEventCode(ZafWindowObject* object, ZafEvent& event);
