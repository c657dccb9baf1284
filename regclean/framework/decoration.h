// decoration.h - the window decorations: border, maximize and minimize
// buttons, system button and title. The window system draws the frame, so
// they draw nothing and have no window of their own: they carry their
// state into the frame window (its styles and its caption).
#pragma once

#include "regclean/framework/button.h"

class ZafBorder : public ZafWindowObject {
public:
    static const ZafClassID classID;       // 1
    static const char* const className;    // "ZafBorder"
    static const ZafNumberID numberID = -1;
    ZafBorder();
    ZafClassID ClassID() const override { return classID; }
    const char* ClassName() const override { return className; }
    bool IsA(const char* name) const override;
    bool IsA(ZafClassID id) const override;
    ZafWindowObject* Duplicate() override { return new ZafBorder(*this); }
    int HandleEvent(const ZafEvent& event) override { return zafDecorationEvent(this, event); }
    bool SetFocus(bool) override { return focus = false; }
    bool SetDecoration(bool) override { return decoration = true; }
    int SetPlacement(int) override { return placement = 1; }
    int Draw(const ZafEvent& event, int code) override { return zafDrawNothing(this, event, code); }
    void CreateOSWindow() override {}
    void UpdatePosition() override {}
    int ApplyPalette(int, int) override { return 0; }
};

// The frame-drawn buttons: the decoration's own state, no window.
class ZafFrameButton : public ZafButton {
public:
    ZafFrameButton(ZafStringData* text, ZafNumberID numberID, const char* stringID);
    bool SetDecoration(bool) override { return decoration = true; }
    int SetPlacement(int) override { return placement = 2; }
    int Draw(const ZafEvent& event, int code) override { return zafDrawNothing(this, event, code); }
    void CreateOSWindow() override {}
    void UpdatePosition() override {}
    int ApplyPalette(int, int) override { return 0; }
};

class ZafMaximizeButton : public ZafFrameButton {
public:
    static const ZafClassID classID;       // 7
    static const char* const className;    // "ZafMaximizeButton"
    static const ZafNumberID numberID = -2;
    ZafMaximizeButton();
    ZafClassID ClassID() const override { return classID; }
    const char* ClassName() const override { return className; }
    bool IsA(const char* name) const override;
    bool IsA(ZafClassID id) const override;
    ZafWindowObject* Duplicate() override { return new ZafMaximizeButton(*this); }
    int HandleEvent(const ZafEvent& event) override { return zafDecorationEvent(this, event); }
    bool SetFocus(bool) override { return focus = false; }
    int32_t SetValue(int32_t newValue) override;
};

class ZafMinimizeButton : public ZafFrameButton {
public:
    static const ZafClassID classID;       // 8
    static const char* const className;    // "ZafMinimizeButton"
    static const ZafNumberID numberID = -3;
    ZafMinimizeButton();
    ZafClassID ClassID() const override { return classID; }
    const char* ClassName() const override { return className; }
    bool IsA(const char* name) const override;
    bool IsA(ZafClassID id) const override;
    ZafWindowObject* Duplicate() override { return new ZafMinimizeButton(*this); }
    int HandleEvent(const ZafEvent& event) override { return zafDecorationEvent(this, event); }
    bool SetFocus(bool) override { return focus = false; }
    int32_t SetValue(int32_t newValue) override;
};

// A system button of kind 0 leaves the frame window's system menu as the
// system has it; this program creates no other kind.
class ZafSystemButton : public ZafFrameButton {
public:
    static const ZafClassID classID;       // 1006
    static const char* const className;    // "ZafSystemButton"
    static const ZafNumberID numberID = -4;
    explicit ZafSystemButton(int kind);
    ZafClassID ClassID() const override { return classID; }
    const char* ClassName() const override { return className; }
    bool IsA(const char* name) const override;
    bool IsA(ZafClassID id) const override;
    ZafWindowObject* Duplicate() override { return new ZafSystemButton(*this); }
    int HandleEvent(const ZafEvent& event) override;
    int32_t SetValue(int32_t) override { return value = 0; }
    int Kind() const { return kind; }

private:
    int32_t kind = -1;
};

class ZafTitle : public ZafFrameButton {
public:
    static const ZafClassID classID;       // 17
    static const char* const className;    // "ZafTitle"
    static const ZafNumberID numberID = -5;
    explicit ZafTitle(ZafStringData* text);
    ZafClassID ClassID() const override { return classID; }
    const char* ClassName() const override { return className; }
    bool IsA(const char* name) const override;
    bool IsA(ZafClassID id) const override;
    ZafWindowObject* Duplicate() override { return new ZafTitle(*this); }
    int HandleEvent(const ZafEvent& event) override;
    bool SetFocus(bool) override { return focus = false; }
    int32_t SetValue(int32_t newValue) override;
    // Sets the frame window's caption from the string data.
    int RefreshListEntry() override;
};
