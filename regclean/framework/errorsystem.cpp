// errorsystem.cpp - the error system: a beep and a modal message window.
#include "regclean/framework/errorsystem.h"

#include <cstring>

#include "regclean/framework/language.h"
#include "regclean/framework/messagewindow.h"
#include "regclean/framework/windowmanager.h"

// Reports errors to the user with a beep and a modal message window, and hands the closing
// button's value back to the caller. The constructor takes the language texts that the destructor
// releases. It also registers the object as the process-wide error system if there is none.
const ZafClassID ZafErrorSystem::classID = 2004;
const char* const ZafErrorSystem::className = "ZafErrorSystem";

ZafErrorBase* zafErrorSystem = nullptr;

namespace {

// The number ID of the stop icon among the system icons.
constexpr int STOP_ICON = 3;

}   // namespace

ZafErrorSystem::ZafErrorSystem() : texts(GetLanguage(className, zafErrorSystemMessages))
{
    if (!zafErrorSystem)
        zafErrorSystem = this;
}

ZafErrorSystem::~ZafErrorSystem()
{
    ReleaseLanguage(texts);
    if (zafErrorSystem == this)
        zafErrorSystem = nullptr;
}

bool ZafErrorSystem::IsA(const char* name) const
{
    return name && strcmp(name, className) == 0;
}

int ZafErrorSystem::ReportError(ZafWindowObject*, const char* title, uint16_t buttons, const char* message)
{
    messageBeep();
    if (!title)
        title = texts ? texts->GetMessage(ERROR_TEXT, true) : "";
    // The message is passed as an argument to "%s", so percent signs in it are shown as they are.
    ZafMessageWindow window(title, STOP_ICON, buttons, ZAF_MSG_OK, "%s", message ? message : "");
    ZafWindowManager* manager = ZafWindowObject::windowManager;
    ZafWindowObject* front = manager ? manager->First() : nullptr;
    // The type test guards the cast; without a front window of that class the report has no owner.
    window.SetOwner(front && front->IsA(ZafWindow::classID) ? static_cast<ZafWindow*>(front) : nullptr);
    return window.RunModal();
}
