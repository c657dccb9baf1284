// application.cpp - framework start-up: WinMain, the platform set-up with
// the framework's window classes, the creation of every framework window
// and the window procedure on them, and the application object with its
// singletons and the event loop.
#include "regclean/framework/application.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "regclean/framework/codeset.h"
#include "regclean/framework/data.h"
#include "regclean/framework/device.h"
#include "regclean/framework/dialog.h"
#include "regclean/framework/display.h"
#include "regclean/framework/errorsystem.h"
#include "regclean/framework/files.h"
#include "regclean/framework/helptips.h"
#include "regclean/framework/window.h"
#include "regclean/framework/windowmanager.h"

// Brings the process up, runs it and takes it down. WinMain builds a PlatformSetup, then a
// ZafApplicationObject, hands that to cleanupMain and deletes it, so the singletons go while the
// platform is still open. Each window made by createOSWindow carries its object in the user data,
// from which frameworkWindowProc finds the receiver of a system message; callClassProc leads back
// to the class's procedure. Control passes queued events to the window manager until a result ends
// the loop.
ZafPlatform zafPlatform;
ZafApplicationObject* zafApplication = nullptr;

namespace {

// The destructor of PlatformSetup unregisters by this list, so it must name the same classes as
// the registerClass calls in the constructor.
const char* const CLASS_NAMES[] = {"ZafWindow", "ZafMDIFrame", "ZafMDIChild"};

}   // namespace

// ---- the platform ----

int platformKindOf(int platformId)
{
    switch (platformId) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    }
    return 0;
}

bool native3DLook(int kind, int version)
{
    // Versions are major * 100 + minor: for kind 3, 3.50 gives 350 and fails, while 3.51 gives 351
    // and passes. Kind 0, an unknown platform, never passes.
    return kind == 2 || (kind == 3 && version > 350) || (kind == 1 && version > 102);
}

PlatformSetup::PlatformSetup(void* instance)
{
    // A desktop that is already there belongs to whoever opened it: ownsPlatform stays false and
    // the destructor leaves it open.
    if (!desktopWindow()) {
        if (!openPlatform(Backend::X11))
            return;
        ownsPlatform = true;
    }
    ready = true;
    zafPlatform.instance = instance;
    OSVersionInfo v = osVersion();
    // The remainder keeps the minor number out of the hundreds: 4.10 gives 410.
    zafPlatform.version = v.major * 100 + v.minor % 100;
    zafPlatform.platformKind = platformKindOf(v.platformId);
    // The optional 3-D control library has no counterpart here: without a
    // native look the look is simply off.
    zafPlatform.native3D = zafPlatform.active3D = native3DLook(zafPlatform.platformKind, zafPlatform.version);
    zafPlatform.codeSetConversion = false;
    CursorHandle arrow = loadCursor(IDC_ARROW);
    IconHandle application = loadIcon(IDI_APPLICATION);
    registerClass("ZafWindow", CS_DBLCLKS, defWindowProc, arrow, application);
    registerClass("ZafMDIFrame", CS_DBLCLKS, mdiFrameWindowProc, arrow, application);
    registerClass("ZafMDIChild", CS_DBLCLKS, mdiChildWindowProc, arrow, application);
}

PlatformSetup::~PlatformSetup()
{
    if (!ready)
        return;
    // The classes go before the platform is closed; a set-up that failed registered none and
    // returned above.
    for (const char* name : CLASS_NAMES)
        unregisterClass(name);
    if (ownsPlatform)
        closePlatform();
}

WindowHandle createOSWindow(ZafWindowObject* object, const char* className, uint32_t style, const char* windowName,
                            WindowHandle parent, uint32_t exStyle, void*, void*)
{
    // ZAF_DIALOG_CLASS is a number cast to a pointer, so it is compared as a pointer and must
    // never be read as text.
    bool dialogClass = className == ZAF_DIALOG_CLASS;
    const char* name = dialogClass ? "#32770" : className ? className : "ZafWindow";
    ZafWindowObject* holder = object->Parent();
    // A decoration goes into the holder's frame window, other objects into the window OSHandle
    // gives by default.
    if (!parent && holder)
        parent = object->IsDecoration() ? holder->OSHandle(ZAF_OS_FRAME) : holder->OSHandle();
    intptr_t id = holder ? object->NumericID() : 0;
    char* converted = nullptr;
    if (zafPlatform.codeSetConversion && windowName)
        converted = IsoToLocal(windowName, nullptr, 0, true);
    WindowHandle window = createWindow(exStyle, name, converted ? converted : windowName, style, 0, 0, 0, 0, parent, id);
    free(converted);
    if (!window)
        return nullptr;
    // Between siblings that already have windows, the new one keeps the list's order.
    ZafWindowObject* next = static_cast<ZafWindowObject*>(object->Next());
    // With siblings A, B, C and windows on A and C, a new window for B is put behind A's frame.
    // When no earlier sibling has a window it goes to the top.
    if (next && next->ScreenID() && next->OwnWindow() && holder) {
        WindowHandle after = WINDOW_TOP;
        for (ZafElement* e = object->Previous(); e; e = e->Previous()) {
            ZafWindowObject* o = static_cast<ZafWindowObject*>(e);
            if (o->OwnWindow() && o->ScreenID()) {
                after = o->OSHandle(ZAF_OS_FRAME);
                break;
            }
        }
        setWindowPos(window, after, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE);
    }
    // The object is stored before the procedure is switched, so frameworkWindowProc finds it from
    // its first message on. Messages during createWindow still go to the class's procedure.
    setWindowLong(window, GWL_USERDATA, reinterpret_cast<intptr_t>(object));
    setWindowLong(window, GWL_WNDPROC, reinterpret_cast<intptr_t>(&frameworkWindowProc));
    return window;
}

LResult callClassProc(const ZafEvent& event)
{
    const OSMessage& m = event.osEvent;
    // The procedure is taken from the class, not the window: the window's own is
    // frameworkWindowProc, which would call itself again.
    WindowProc procedure = reinterpret_cast<WindowProc>(classLong(m.window, GCL_WNDPROC));
    return procedure ? callWindowProc(procedure, m.window, m.message, m.wParam, m.lParam) : 0;
}

LResult frameworkWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    ZafWindowObject* object = reinterpret_cast<ZafWindowObject*>(windowLong(window, GWL_USERDATA));
    ZafEvent event = zafOSEvent(window, message, wParam, lParam);
    if (!object)
        return callClassProc(event);
    // The system expects a brush as the answer to these messages, so the object's result is turned
    // into one.
    if (isControlColorMessage(message))
        return reinterpret_cast<LResult>(zafControlBrush(object->HandleEvent(event)));
    if (event.ClassifyEvent() != ZAF_EVENT_KEY)
        return object->HandleEvent(event);
    // Keys go to the root window, which routes them down to their target.
    event.route = object;
    return object->RootWindow()->HandleEvent(event);
}

// For "A&B" and index 2 the result is "A&&&B": the doubled ampersand, then the mark before B. The
// index counts characters of the original text; a negative one or one past the end adds no mark.
char* hotKeyText(const char* text, int index)
{
    if (!text)
        return nullptr;
    size_t length = strlen(text), ampersands = 0;
    for (const char* p = text; *p; p++)
        if (*p == '&')
            ampersands++;
    // The 2 covers the mark and the terminator: "A&B" needs at most 3 + 1 + 2 = 6 bytes.
    char* out = static_cast<char*>(malloc(length + ampersands + 2));
    if (!out)
        return nullptr;
    char* q = out;
    for (size_t i = 0; i < length; i++) {
        if (index >= 0 && static_cast<size_t>(index) == i)
            *q++ = '&';
        if (text[i] == '&')
            *q++ = '&';
        *q++ = text[i];
    }
    *q = '\0';
    return out;
}

// ---- the application object ----

ZafApplicationObject::ZafApplicationObject(int count, char** vector)
{
    if (!zafDataManager)
        zafDataManager = new ZafDataManager;
    I18nInitialize(nullptr);
    new ZafScreenDisplay;
    // The extra zeroed entry ends the list with a null. If the allocation fails, argc stays 0 and
    // Argument answers null.
    argv = static_cast<char**>(calloc(static_cast<size_t>(count > 0 ? count : 0) + 1, sizeof(char*)));
    for (int i = 0; argv && i < count; i++)
        argv[argc++] = vector[i] ? LocalToIso(vector[i], nullptr, 0, true) : strdup("");
    zafSearchPath = new ZafSearchPath(argc > 0 ? argv[0] : nullptr, true);
    // The queue must exist before the create calls below, which add their devices through
    // ZafDevice::eventManager.
    ZafEventQueue* queue = new ZafEventQueue(100);
    (void)queue;
    // Virtual calls made in a constructor run this class's own versions, even when a derived class
    // overrides them.
    createMouse();
    createKeyboard();
    ZafDevice::eventManager->AddDevice(new ZafCursor(ZAF_DEVICE_ON, ZAF_CARET_INSERT));
    createHelpTips();
    new ZafWindowManager(nullptr);
    createErrorSystem();
    zafApplication = this;
}

ZafApplicationObject::~ZafApplicationObject()
{
    for (int i = 0; i < argc; i++)
        free(argv[i]);
    free(argv);
    argv = nullptr;
    argc = 0;
    // No help system is part of this program.
    delete zafErrorSystem;
    zafErrorSystem = nullptr;
    // The window manager goes before the event queue, and the display last.
    delete ZafWindowObject::windowManager;
    ZafEventQueue* queue = ZafDevice::eventManager;
    delete queue;
    delete zafSearchPath;
    zafSearchPath = nullptr;
    NotifyI18n(true);
    delete zafDataManager;
    zafDataManager = nullptr;
    delete zafDisplay;
    if (zafApplication == this)
        zafApplication = nullptr;
}

void ZafApplicationObject::createMouse()
{
    ZafDevice::eventManager->AddDevice(new ZafMouse(ZAF_DEVICE_ON, ZAF_POINTER_WAIT));
}

void ZafApplicationObject::createKeyboard()
{
    ZafDevice::eventManager->AddDevice(new ZafKeyboard(ZAF_DEVICE_ON));
}

void ZafApplicationObject::createHelpTips()
{
    ZafDevice::eventManager->AddDevice(new ZafHelpTips(ZAF_DEVICE_ON, 2));
}

void ZafApplicationObject::createErrorSystem()
{
    if (!zafErrorSystem)
        new ZafErrorSystem;
}

int ZafApplicationObject::Control(unsigned flags)
{
    ZafWindowManager* manager = ZafWindowObject::windowManager;
    ZafEventQueue* queue = ZafWindowObject::eventManager;
    // Without a first window the loop is not entered, so the caller gets its answer without
    // waiting for an event.
    if (!manager || !queue || !manager->First())
        return ZAF_EVENT_NO_WINDOWS;
    for (;;) {
        ZafEvent event;
        if (queue->GetEvent(event, flags) != 0)
            continue;
        int result = manager->HandleEvent(event);
        if (result == ZAF_EVENT_EXIT || result == ZAF_EVENT_NO_WINDOWS)
            return result;
    }
}

// ---- the process entry ----

int splitCommandLine(char* line, char** arguments, int capacity)
{
    int count = 0;
    char* p = line;
    // The last pointer is kept for the closing null.
    while (*p && count < capacity - 1) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        if (*p == '"') {
            arguments[count++] = ++p;
            while (*p && *p != '"')
                p++;
        } else {
            arguments[count++] = p;
            while (*p && *p != ' ' && *p != '\t' && *p != '"')
                p++;
            // The line ab"c d"e gives three arguments: ab, c d and e. When no pointer is left, the
            // quoted part is dropped.
            if (*p == '"') {
                // A quote right after a word ends it and starts a quoted argument.
                *p++ = '\0';
                if (count < capacity - 1) {
                    arguments[count++] = p;
                    while (*p && *p != '"')
                        p++;
                }
            }
        }
        // At the end of the line p stays on the terminator, which ends the loop instead of running
        // past it.
        if (*p)
            *p++ = '\0';
    }
    arguments[count] = nullptr;
    return count;
}

int WinMain(void* instance, void* previousInstance, const char* commandLine, int)
{
    if (previousInstance)
        return 1;
    PlatformSetup platform(instance);
    if (!platform.Ready())
        return 1;
    char program[256] = {};
    ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    // readlink writes no terminator, and a failure answers -1, which leaves an empty program name.
    program[n > 0 ? n : 0] = '\0';
    // Splitting writes into the line and the arguments point into it, so it works on a copy that
    // must outlive their use.
    char* line = strdup(commandLine ? commandLine : "");
    // Each argument uses up at least one character, so a line of n characters needs at most n
    // pointers and the null. One more entry in the vector holds the program name.
    size_t words = strlen(line) + 2;
    char** vector = static_cast<char**>(calloc(words + 1, sizeof(char*)));
    vector[0] = program;
    int count = 1 + splitCommandLine(line, vector + 1, static_cast<int>(words));
    auto* application = new ZafApplicationObject(count, vector);
    int result;
    if (application->Status() == 13) {
        messageBeep();
        result = 1;
    } else {
        result = cleanupMain(application);
    }
    free(vector);
    free(line);
    delete application;
    return result;
}
