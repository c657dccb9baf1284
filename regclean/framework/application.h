// application.h - framework start-up: the process entry WinMain, the
// platform set-up (version, the 3-D look, the framework's window classes,
// the routine that creates every window of the framework and the window
// procedure installed on them) and the application object, which builds
// the framework's singletons in order, runs the event loop and takes them
// down again.
#pragma once

#include <cstdint>

#include "regclean/framework/event.h"
#include "regclean/platform/window.h"

class ZafWindowObject;

// The standard dialog class, as createOSWindow is given it.
#define ZAF_DIALOG_CLASS reinterpret_cast<const char*>(32770)

// Process-wide values the platform set-up fills.
struct ZafPlatform {
    void* instance = nullptr;
    int32_t version = 0;          // major * 100 + minor
    int platformKind = 0;         // 1 Win32s, 2 the Windows 95 family, 3 the NT family
    bool native3D = false;        // the system draws the 3-D look
    bool active3D = false;        // the 3-D look is available
    bool codeSetConversion = false;
};
extern ZafPlatform zafPlatform;

// Sets the platform up: the version, the 3-D look and the classes
// "ZafWindow", "ZafMDIFrame" and "ZafMDIChild"; its destructor takes them
// down. One instance lives in WinMain.
class PlatformSetup {
public:
    // Opens the X11 back-end unless a back-end is open already.
    explicit PlatformSetup(void* instance = nullptr);
    virtual ~PlatformSetup();
    // The window system could be reached.
    bool Ready() const { return ready; }
    PlatformSetup(const PlatformSetup&) = delete;
    PlatformSetup& operator=(const PlatformSetup&) = delete;

private:
    bool ready = false;
    bool ownsPlatform = false;
};

// The platform kind of a platform id and whether the system draws the 3-D
// look itself.
int platformKindOf(int platformId);
bool native3DLook(int kind, int version);

// Creates a window of the framework at 0,0 with size 0,0 (UpdatePosition
// places it) and installs frameworkWindowProc with the object in its user data.
WindowHandle createOSWindow(ZafWindowObject* object, const char* className, uint32_t style, const char* windowName,
                            WindowHandle parent = nullptr, uint32_t exStyle = 0, void* instance = nullptr,
                            void* parameter = nullptr);
LResult frameworkWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// Default processing of a ZAF_EVENT_OS event: the class's own procedure.
LResult callClassProc(const ZafEvent& event);
// The text with every '&' doubled and one before the character at index;
// a heap string (the caller frees it), null for null.
char* hotKeyText(const char* text, int index);

class ZafApplicationObject {
public:
    ZafApplicationObject(int argc, char** argv);
    virtual ~ZafApplicationObject();
    ZafApplicationObject(const ZafApplicationObject&) = delete;
    ZafApplicationObject& operator=(const ZafApplicationObject&) = delete;
    virtual int SetStatus(int value) { return status = value; }
    virtual void createErrorSystem();
    virtual void createHelpTips();
    virtual void createKeyboard();
    virtual void createMouse();

    // The event loop: ZAF_EVENT_EXIT or ZAF_EVENT_NO_WINDOWS ended it.
    int Control(unsigned flags = 0);

    int ArgumentCount() const { return argc; }
    char* Argument(int index) const { return index >= 0 && index < argc ? argv[index] : nullptr; }
    int Status() const { return status; }

private:
    int32_t argc = 0;
    char** argv = nullptr;
    int32_t status = 0;
};

// The application object while it exists.
extern ZafApplicationObject* zafApplication;

// The main routine of the tool the framework hosts, which the tool defines:
// WinMain calls it between the application object's construction and its
// destruction; it answers the process exit code.
int cleanupMain(ZafApplicationObject* application);

// The process entry: the command line split into arguments after the
// program's file name; answers the exit code.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
// Splits a command line in place: blanks and tabs separate words; a double
// quote starts an argument that runs to the next one (an unterminated quote
// to the end). Fills at most capacity - 1 pointers and a null; answers the count.
int splitCommandLine(char* line, char** arguments, int capacity);
