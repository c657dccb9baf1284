// button.h - the button: a push button, radio button, check box, flat push
// button or plain button showing a text, an image or both. Its generic half
// (properties, layout, selection, drag and drop, the shared images) is
// button.cpp; the half on the window system (the "BUTTON" control, owner
// drawing, mouse and keyboard messages, bitmap loading) is button_os.cpp.
#pragma once

#include "regclean/framework/stringdata.h"
#include "regclean/framework/windowobject.h"

// Button types.
enum : int32_t {
    ZAF_PUSH_BUTTON = 0, ZAF_RADIO_BUTTON = 1, ZAF_CHECK_BOX = 2, ZAF_FLAT_BUTTON = 3, ZAF_PLAIN_BUTTON = 4,
};

// State: stringData and bitmapData are null or data objects the button
// follows; each is deleted with the button (or when replaced) when it is
// destroyable and nobody else follows it. requestedRegion is the region as
// the program set it; zafRegion is that region after auto sizing. The
// setters of the layout and behaviour flags store only while the button has
// no window.
class ZafButton : public ZafWindowObject {
public:
    static const ZafPaletteStruct paletteMap[];
    // Auto-repeat: the first repeat comes this long after the press, later
    // ones at the second interval (milliseconds).
    static unsigned repeatFirstDelay;
    static unsigned repeatDelay;
    // The shared 13 x 13 images of check boxes and radio buttons.
    enum { CHECK_EMPTY, CHECK_MARKED, RADIO_EMPTY, RADIO_MARKED, CHECK_EMPTY_DOWN, CHECK_MARKED_DOWN,
           RADIO_EMPTY_DOWN, RADIO_MARKED_DOWN, IMAGE_COUNT };
    static ZafBitmapData* buttonImages[IMAGE_COUNT];

    ZafButton(int left, int top, int width, int height, const char* text, ZafBitmapData* image = nullptr,
              int buttonType = ZAF_PUSH_BUTTON);
    ZafButton(int left, int top, int width, int height, ZafStringData* text, ZafBitmapData* image = nullptr,
              int buttonType = ZAF_PUSH_BUTTON);
    ZafButton(const ZafButton& source);
    ~ZafButton() override;

    ZAF_CLASS_IDENTITY;
    int HandleEvent(const ZafEvent& event) override;
    ZafWindowObject* Duplicate() override { return new ZafButton(*this); }
    ZafRegion Region() const override { return requestedRegion; }
    const char* Text() override { return stringData ? stringData->Text() : nullptr; }
    ZafRegion SetRegion(const ZafRegion& region) override;
    int SetText(const char* text) override;
    ZafData* AttachedData() override { return stringData; }
    bool SetUseParentPalette(bool flag) override;
    bool SetSelected(bool flag) override;
    int SetAttachedData(ZafData* data) override;
    void ConvertCoordinates(int kind) override;
    int SetCoordinateKind(int kind) override;
    int DragDropEvent(const ZafEvent& event) override;
    int Draw(const ZafEvent& event, int code) override;
    int DrawBorder(ZafRegion& region, int code) override;
    void MapSystemColors(ZafPaletteEntry& entry, int type, int state) override;
    int ApplyPalette(int type, int state) override;
    const ZafPaletteEntry* DefaultPalette(int type, int state) override;
    int HandleOSMessage(const ZafEvent& event) override;
    void CreateOSWindow() override;
    int RefreshListEntry() override;

    virtual void ClearBitmap();
    virtual void ClearText();
    virtual bool SetMayBeDefault(bool flag) { return StoreOffScreen(allowDefault, flag); }
    virtual bool SetToggling(bool flag) { return StoreOffScreen(allowToggling, flag); }
    virtual bool SetRepeatWhileHeld(bool flag) { return StoreOffScreen(autoRepeat, flag); }
    virtual bool SetAutoSize(bool flag) { return StoreOffScreen(autoSize, flag); }
    // Answers 0 (1 for classes that hold no bitmap).
    virtual int SetBitmapData(ZafBitmapData* image);
    // 0 when an image was loaded (or the name is the current one), -1 when
    // not: the previous name stays.
    virtual int SetBitmapName(const char* name);
    virtual int SetButtonType(int type);
    virtual bool SetDepressed(bool flag);
    virtual int SetDepth(int width) { return StoreOffScreen(depth, static_cast<int32_t>(width)); }
    // Answers the hot-key character stored.
    virtual char SetHotKey(char character, int index);
    virtual int SetHorizontalAlign(int align) { return StoreOffScreen(horizontalAlign, static_cast<int32_t>(align)); }
    virtual bool SetSelectOnDoublePress(bool flag) { return StoreOffScreen(selectOnDoubleClick, flag); }
    virtual bool SetSelectOnPress(bool flag) { return StoreOffScreen(selectOnDownClick, flag); }
    virtual const char* SetMessageText(const char* text);
    // Selection also puts the value into the event queue.
    virtual bool SetSendValueOnSelect(bool flag);
    virtual int32_t SetValue(int32_t newValue) { return value = newValue; }
    virtual int SetVerticalAlign(int align) { return StoreOffScreen(verticalAlign, static_cast<int32_t>(align)); }
    // The program has no bitmap resources of its own: answers false.
    virtual bool LoadBitmapResource();
    // The ".bmp" file of the bitmap name; false when it is missing or refused.
    virtual bool LoadBitmapFile();
    virtual void BitmapChanged();

    // Places an image and a text of the given sizes (their Width and Height)
    // in region by the justifications; a region one pixel too narrow or too
    // low takes the block's width or height. Answers the block's size as a
    // region from 1,1.
    ZafRegion layoutImageAndText(ZafRegion& region, ZafRegion& image, ZafRegion& text, int gap) const;
    // The button would be drawn by the native control (with native draw on).
    bool QualifiesForNativeDraw() const;
    // Focused, or the designated and current default button of its root window.
    bool DefaultLook();

    int32_t Value() const { return value; }
    const char* MessageText() const { return messageText; }
    ZafBitmapData* BitmapData() const { return bitmapData; }
    const char* BitmapName() const { return bitmapName; }
    int Depth() const { return depth; }
    bool MayBeDefault() const { return allowDefault; }
    bool Toggling() const { return allowToggling; }
    bool RepeatWhileHeld() const { return autoRepeat; }
    bool AutoSize() const { return autoSize; }
    int ButtonType() const { return buttonType; }
    bool Depressed() const { return depressed; }
    char HotKeyChar() const { return hotKeyChar; }
    int HotKeyIndex() const { return hotKeyIndex; }
    bool SelectOnDoublePress() const { return selectOnDoubleClick; }
    bool SelectOnPress() const { return selectOnDownClick; }
    bool SendValueOnSelect() const { return userDispatch == static_cast<ZafUserDispatch>(&ZafButton::sendValue); }
    int HorizontalAlign() const { return horizontalAlign; }
    int VerticalAlign() const { return verticalAlign; }

protected:
    int32_t value = 0;
    char* messageText = nullptr;
    ZafStringData* stringData = nullptr;
    ZafBitmapData* bitmapData = nullptr;
    char bitmapName[128] = {};
    int32_t depth = 2;
    bool allowDefault = false, allowToggling = false, autoRepeat = false, autoSize = true;
    int32_t buttonType = ZAF_PUSH_BUTTON;
    bool depressed = false;
    char hotKeyChar = 0;
    int32_t hotKeyIndex = -1;
    bool selectOnDoubleClick = false, selectOnDownClick = false;
    int32_t horizontalAlign = 2, verticalAlign = 2;
    ZafRegion requestedRegion;

    bool takeHotKey();
    bool strippingHotKey = false;   // the text changes as its hot-key marks are taken out
    static void stringNotify(ZafElement* observer, uint32_t flags);
    static void bitmapNotify(ZafElement* observer, uint32_t flags);
    // Stops following a data object and deletes it when it is destroyable
    // and nobody else follows it; the pointer becomes null.
    template <typename Data>
    void LetGo(Data*& data, ZafNotifyFunction notify)
    {
        if (!data)
            return;
        data->SubtractNotification(this, notify);
        zafDropData(data);
    }
    // This button's text becomes a copy of the source's when they differ.
    void TakeText(ZafWindowObject* source);
    void ReleaseStringData();
    void ReleaseBitmapData();
    // The select step of 1002 and 1012: toggling, then the user dispatch.
    int SelectStep(const ZafEvent& event, int code);
    // Calls the user dispatch with the code.
    int Dispatch(const ZafEvent& event, int code);
    // The user dispatch of a button that sends its value.
    int sendValue(const ZafEvent& event, int code);
    bool Marked() const { return buttonType == ZAF_RADIO_BUTTON || buttonType == ZAF_CHECK_BOX; }
    bool Pushable() const { return buttonType == ZAF_PUSH_BUTTON || buttonType == ZAF_FLAT_BUTTON; }
    // Auto sizing of ZAF_EVENT_PARENT_SIZED.
    void SizeToContents();
    // The size of the text in the font of the text palette (0 by 0 without text).
    ZafRegion TextExtent(const char* text);
    // Draws the text in rectangle r with its hot key, twice when disabled.
    void DrawLabel(const ZafRegion& r, int horizontal);
    void DrawMarkButton(ZafRegion region, int code);
    void DrawPress(ZafRegion region, bool defaultLook);
    void DrawFace(ZafRegion region, int code, bool defaultLook);
    void DeleteAutoRepeatTimer();
    // A control drawn as a plain push button that no longer qualifies for
    // native drawing becomes owner-drawn.
    void LeaveNativeDraw();
    static void buildImages();
    static void releaseImages(bool flag);
};
