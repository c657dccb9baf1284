// windowmanager.h - the window manager: the root of every top-level
// window (its children, front window first). It takes every event of the
// application's loop, hands it to the front window, closes windows, keeps
// the process-wide focus, drag and mouse-over pointers and decides whether
// the application may exit.
#pragma once

#include "regclean/framework/objectmanager.h"
#include "regclean/framework/window.h"

class ZafWindowManager;
using ZafExitFunction = int (*)(ZafDisplay* display, ZafEventQueue* queue, ZafWindowManager* manager);

// State: the objects of ZafObjectManager; focus (the own flag) is set
// while one of the windows is current.
class ZafWindowManager : public ZafWindow, public ZafObjectManager {
public:
    static const ZafPaletteStruct paletteMap[];

    explicit ZafWindowManager(ZafExitFunction exitFunction = nullptr);
    ~ZafWindowManager() override;

    ZAF_CLASS_IDENTITY;

    int HandleEvent(const ZafEvent& event) override;
    ZafWindowObject* FindObject(const char* path) override;
    ZafWindowObject* FindObject(ZafNumberID numberID) override;
    ZafRegion InteriorRegion(ZafWindowObject* child, int which = 0) override;
    ZafWindowObject* Duplicate() override { return nullptr; }
    ZafWindowObject* FocusObject() override;
    bool SetAcceptDrop(bool flag) override { return acceptDrop = false; }
    bool SetBordered(bool flag) override { return bordered = false; }
    bool SetUpdatesEnabled(bool flag) override { return updatesEnabled = true; }
    bool SetNativeDraw(bool flag) override { return nativeDraw = true; }
    int SetPlacement(int kind) override { return placement = 2; }
    ZafWindowObject* ChangeFocus(ZafWindowObject* window, bool focus) override;
    ZafRegion ToOwnerRegion(ZafWindowObject* object, const ZafRegion* region) override
    {
        return ZafWindowObject::ToOwnerRegion(object, region);
    }
    ZafRegion FromOwnerRegion(ZafWindowObject* object, const ZafRegion* region) override
    {
        return ZafWindowObject::FromOwnerRegion(object, region);
    }
    void MapSystemColors(ZafPaletteEntry& entry, int type, int state) override;
    const ZafPaletteEntry* DefaultPalette(int type, int state) override { return LookupPalette(paletteMap, type, state); }
    int HandleOSMessage(const ZafEvent& event) override;
    ZafWindowObject* Add(ZafWindowObject* window, ZafWindowObject* position = nullptr) override;
    ZafWindowObject* Subtract(ZafWindowObject* window) override;
    virtual int HandleSystemEvent(const ZafEvent& event);

    ZafExitFunction SetExitFunction(ZafExitFunction function) { return exitFunction = function; }
    void centerWindow(ZafWindowObject* window);

    ZafWindowObject* CurrentFocus() const { return currentFocus; }
    ZafWindowObject* PreviousFocus() const { return previousFocus; }
    ZafWindowObject* DragObject() const { return dragObject; }
    ZafWindowObject* MouseOver() const { return mouseOver; }
    ZafWindowObject* TipObject() const { return tipObject; }
    ZafWindowObject* SetTipObject(ZafWindowObject* object) { return tipObject = object; }
    ZafWindowObject* SetDragObject(ZafWindowObject* object) { return dragObject = object; }
    ZafWindowObject* SetEventGrab(ZafWindowObject* object) { return eventGrab = object; }
    ZafWindowObject* SetMouseGrab(ZafWindowObject* object) { return mouseGrab = object; }

    ZafWindowObject* ManagerObject() override { return this; }
    ZafWindowObject* FrontWindow() const override { return First(); }

private:
    friend class ZafWindowObject;
    ZafExitFunction exitFunction;
    ZafWindowObject* eventGrab = nullptr;
    ZafWindowObject* mouseGrab = nullptr;

    int Close(const ZafEvent& event);
    // Removes a window and deletes it when it is destroyed on close.
    void RemoveWindow(ZafWindowObject* window);
    // Removes the temporary windows at the front.
    void CloseTemporaryWindows();
    int QueryExit();
};
