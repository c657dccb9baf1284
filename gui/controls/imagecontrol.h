// imagecontrol.h - the picture of a picture field (and the picture base a
// screen window shares): a picture text loaded, prepared as a
// bitmap for the control's size (stretched, isotropic, unscaled or tiled)
// and painted from a memory device context that keeps it selected.
#pragma once

#include <cstdint>

#include "gui/toolkit/baseframe.h"
#include "gui/controls/nativecontrol.h"
#include "gui/controls/textcontrols.h"

class PictureSpec;
class wxBitmap;
class wxEraseEvent;
class wxMemoryDC;
class wxPaintEvent;

class zvNativeImageBase : public zvNativeControl {
public:
    // composite: the picture is laid over the control's background colour.
    zvNativeImageBase(ControlHost* host, ScreenControl* screenControl, bool composite);
    ~zvNativeImageBase() override;

    // Releases the picture shown, loads the one the text names (file and sizing words) and repaints.
    void setPicture(const char* pictureText);
    // True when there is a bitmap to show at the control's current size.
    bool prepareBitmap();
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);

    const PictureSpec* picture() const { return pictureSpec; }
    const wxBitmap* preparedBitmap() const { return bitmap; }

protected:
    void releasePicture();
    // Drops the bitmap prepared for the control's size and colour; the
    // next paint prepares it again.
    void releaseBitmap();

    PictureSpec* pictureSpec = nullptr;   // owned
    wxBitmap* bitmap = nullptr;           // owned
    wxMemoryDC* memoryDC = nullptr;       // owned; holds bitmap
    bool hasMask = false;
    bool composite;
};

class zvNativeImage : public zvNativeImageBase, public ForwardingWindow<zvNativeImage, BaseWindow> {
public:
    zvNativeImage(ControlHost* host, ScreenControl* screenControl);
    ~zvNativeImage() override;

    // The text's picture becomes the field's; an empty text hides the field.
    void setValue(const char* text, int32_t length) override;
    // Movement keys leave the field; other keys do not edit it.
    int translateKey(ufcb* window, cfld* field, int32_t keyCode, int32_t* result) override;
    bool alwaysActive() override { return true; }
    // The hand cursor while the field has a key.
    void fkeyChanged() override;

private:
    void paint(wxPaintEvent& event) { onPaint(event); }
    void eraseBackground(wxEraseEvent& event) { onEraseBackground(event); }
    wxDECLARE_EVENT_TABLE();
};
