// text.h - the text field: a window whose contents are one string data,
// shown by the system's multi-line edit control (word-wrapped or scrolled
// sideways, aligned, read-only when view only) or, without native draw,
// drawn by the framework as word-wrapped text.
#pragma once

#include "regclean/framework/stringdata.h"
#include "regclean/framework/window.h"
#include "regclean/platform/draw.h"

// State: stringData is null only when it could not be allocated; the field
// follows it (is in its observer table) while it holds it. On screen the
// field's window is an "EDIT" control unless native draw is off.
class ZafText : public ZafWindow {
public:
    static const ZafPaletteStruct paletteMap[];

    ZafText(int left, int top, int width, int height, ZafStringData* stringData = nullptr);
    ZafText(const ZafText& source);
    ~ZafText() override;

    ZAF_CLASS_IDENTITY;
    int HandleEvent(const ZafEvent& event) override;
    ZafWindowObject* Duplicate() override { return new ZafText(*this); }
    const char* Text() override;
    int SetText(const char* text) override;
    ZafData* AttachedData() override { return stringData; }
    bool SetDragCopy(bool flag) override { return dragCopy = flag; }
    bool SetDragLink(bool flag) override { return dragLink = flag; }
    bool SetDragMove(bool flag) override { return dragMove = flag; }
    bool SetParentDrawsBorder(bool flag) override { return StoreOffScreen(parentDrawsBorder, flag); }
    int SetAttachedData(ZafData* data) override;
    int Draw(const ZafEvent& event, int code) override;
    void MapSystemColors(ZafPaletteEntry& entry, int type, int state) override;
    WindowHandle OSHandle(int kind = ZAF_OS_WINDOW) override { return screenID; }
    void UpdatePosition() override { ZafWindowObject::UpdatePosition(); }
    const ZafPaletteEntry* DefaultPalette(int type, int state) override;
    int HandleOSMessage(const ZafEvent& event) override;
    void CreateOSWindow() override;
    int RefreshListEntry() override;
    ZAF_NO_FRAME_FLAGS;
    bool SetPlainHotKeys(bool) override { return plainHotKeys = false; }
    int SetSelectionType(int) override { return selectionType = 0; }
    bool SetTemporary(bool) override { return temporary = false; }

    virtual bool ViewOnly() const { return viewOnly; }
    virtual bool SetAutoSelect(bool flag) { return autoSelect = flag; }
    // 8 when the field is not on screen, else 0 with the caret at the
    // offset, nothing selected and the caret in view.
    virtual int SetCursorOffset(int offset);
    virtual int SetHorizontalAlign(int justification) { return StoreOffScreen(this->justification, static_cast<int32_t>(justification)); }
    virtual bool SetInvalid(bool flag) { return invalid = flag; }
    // The line clamped to the last line, the column to that line's length.
    virtual int SetCursorPosition(int column, int line);
    virtual bool SetShownEmpty(bool flag);
    virtual bool SetViewOnly(bool flag) { return StoreOffScreen(viewOnly, flag); }
    virtual bool SetWordWrap(bool flag);

    bool AutoSelect() const { return autoSelect; }
    bool Invalid() const { return invalid; }
    bool ShownEmpty() const { return shownEmpty; }
    bool WordWrap() const { return wordWrap; }
    int HorizontalAlign() const { return justification; }
    ZafStringData* StringData() const { return stringData; }

private:
    bool autoSelect = false, invalid = false, shownEmpty = false, viewOnly = false, wordWrap = true;
    int32_t justification = 0;
    ZafStringData* stringData = nullptr;

    static void stringNotify(ZafElement* observer, uint32_t flags);
    void ReleaseStringData(ZafStringData* keep);
    // The native text copied into the string data.
    void fetchNativeText();
    // Whether the control shows the text: an OS handle, a window of its own and native draw.
    bool NativeControl() const { return screenID && ownWindow && nativeDraw; }
    // Native answer of a key message: 0 for the keys the control edits with.
    static bool EditingKey(unsigned virtualKey);
};
