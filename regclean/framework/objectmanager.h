// objectmanager.h - the window manager as window objects and windows reach
// it: the process-wide objects it keeps (the focus, the previous focus, the
// dragged object, the object under the pointer, the one whose tip shows)
// and the manager as the root window object above every top-level window.
// The window manager implements it; the objects below it in the class tree
// reach the manager only through it.
#pragma once

class ZafWindowObject;

class ZafObjectManager {
public:
    // The manager itself as a window object.
    virtual ZafWindowObject* ManagerObject() = 0;
    // The front top-level window, null when there is none.
    virtual ZafWindowObject* FrontWindow() const = 0;

protected:
    ~ZafObjectManager() = default;

    // State: currentFocus and previousFocus are null or objects on screen;
    // dragObject, mouseOver and tipObject are cleared when their object goes.
    friend class ZafWindowObject;
    friend class ZafWindow;
    ZafWindowObject* dragObject = nullptr;
    ZafWindowObject* currentFocus = nullptr;
    ZafWindowObject* tipObject = nullptr;
    ZafWindowObject* mouseOver = nullptr;
    ZafWindowObject* previousFocus = nullptr;
};

// The window manager while one exists, as its objects reach it; null when
// there is none.
ZafObjectManager* zafObjectManager();
// The window manager as a window object, null when there is none.
ZafWindowObject* zafManagerObject();
