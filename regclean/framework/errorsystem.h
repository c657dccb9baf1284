// errorsystem.h - the error system: the framework's one place for telling
// the user of an error, with a beep and a modal message window that shows
// a stop icon.
#pragma once

#include <cstdint>

#include "regclean/framework/element.h"

class ZafLanguageData;
class ZafWindowObject;

class ZafErrorBase {
public:
    virtual ~ZafErrorBase() = default;
    // Tells the user; answers the value of the button that closed the report.
    virtual int ReportError(ZafWindowObject* object, const char* title, uint16_t buttons, const char* message) = 0;
    virtual ZafClassID ClassID() const { return 0; }
    virtual const char* ClassName() const { return nullptr; }
    virtual bool IsA(const char*) const { return false; }
    virtual bool IsA(ZafClassID) const { return false; }
};

// State: texts holds one user of the language data "ZafErrorSystem" from
// construction to destruction. The first error system constructed is the
// process-wide one until it is deleted.
class ZafErrorSystem : public ZafErrorBase {
public:
    static const ZafClassID classID;       // 2004
    static const char* const className;    // "ZafErrorSystem"
    // The number of the text "Error", the title of a report that has none.
    static const ZafNumberID ERROR_TEXT = 17;

    ZafErrorSystem();
    ~ZafErrorSystem() override;
    ZafErrorSystem(const ZafErrorSystem&) = delete;
    ZafErrorSystem& operator=(const ZafErrorSystem&) = delete;

    // Beeps and shows the message with the given buttons (OK the default)
    // in a message window owned by the front window; the object is not used.
    int ReportError(ZafWindowObject* object, const char* title, uint16_t buttons, const char* message) override;
    ZafClassID ClassID() const override { return classID; }
    const char* ClassName() const override { return className; }
    bool IsA(const char* name) const override;
    bool IsA(ZafClassID id) const override { return id == classID; }

private:
    ZafLanguageData* texts = nullptr;
};

// The process-wide error system, null while there is none.
extern ZafErrorBase* zafErrorSystem;
