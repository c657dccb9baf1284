// device.h - input devices: the objects the event manager keeps in its
// device list and polls on every pass of GetEvent. The keyboard and the
// mouse, while switched off, drop their events from the head of the queue;
// the mouse sets the pointer image, the caret shows and hides the caret.
#pragma once

#include <cstdint>

#include "regclean/framework/event.h"
#include "regclean/framework/image.h"
#include "regclean/platform/window.h"

class ZafDevice : public ZafElement {
public:
    // The display and the event manager, set by the first event manager.
    static ZafDisplay* display;
    static ZafEventQueue* eventManager;

    ZafDevice(int32_t deviceType, int32_t state) : deviceType(deviceType), state(state) {}
    ZAF_CLASS_IDENTITY;

    // The query answers the state; switching on or off sets it. Other events
    // are answered with their type.
    virtual int HandleEvent(const ZafEvent& event);
    virtual void Poll() = 0;
    virtual void SetState(int32_t newState) { state = newState; }

    int32_t DeviceType() const { return deviceType; }
    int32_t State() const { return state; }
    bool Active() const { return active != 0; }

protected:
    uint8_t active = 0;
    int32_t deviceType;
    int32_t state;

    // While off: drops the event at the head of the queue when it is of the class.
    void DropOwnEvent(int32_t eventClass);
    // The device is found in the device list by its class's name and ID.
    void NameAfterClass(const char* name, ZafClassID id)
    {
        SetStringID(name);
        SetNumericID(static_cast<ZafNumberID>(id));
    }
};

class ZafKeyboard : public ZafDevice {
public:
    explicit ZafKeyboard(int32_t state = ZAF_DEVICE_ON);
    ~ZafKeyboard() override;
    ZAF_CLASS_IDENTITY;
    void Poll() override;
};

class ZafMouse : public ZafDevice {
public:
    // The pointer table, ended by null; built by the first mouse, freed at
    // program end. Each entry's number ID is its image code.
    static ZafMouseData** mouseImages;

    ZafMouse(int32_t state = ZAF_DEVICE_ON, int32_t image = ZAF_POINTER_WAIT);
    ~ZafMouse() override;
    ZAF_CLASS_IDENTITY;
    int HandleEvent(const ZafEvent& event) override;
    void Poll() override;
    virtual void SetImage(int32_t code) { image = code; }
    int32_t Image() const { return image; }

    // Frees the table when the program ends (flag true).
    static void ReleaseImages(bool flag);

private:
    int32_t image;
};

class ZafCursor : public ZafDevice {
public:
    ZafCursor(int32_t state = ZAF_DEVICE_ON, int32_t image = ZAF_CARET_INSERT);
    ZAF_CLASS_IDENTITY;
    int HandleEvent(const ZafEvent& event) override;
    void Poll() override {}
    virtual void SetImage(int32_t code) { image = code; }
    int32_t Image() const { return image; }

private:
    int32_t image;
};
