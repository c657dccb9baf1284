// imagecontrol.cpp - the picture base and the picture field's control.
#include "gui/controls/imagecontrol.h"

#include <cairo.h>
#include <cstring>
#include <string>
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "core/zvalloc.h"
#include "gui/controls/controlhost.h"
#include "gui/controls/screencontrol.h"
#include "gui/controls/textcontrols.h"
#include "screen/pictures.h"

// ---- the picture base ------------------------------------------------------------------

zvNativeImageBase::zvNativeImageBase(ControlHost* host, ScreenControl* screenControl, bool composite)
    : zvNativeControl(host, screenControl, false), composite(composite)
{
}

zvNativeImageBase::~zvNativeImageBase()
{
    releasePicture();
    delete memoryDC;
}

void zvNativeImageBase::releaseBitmap()
{
    if (memoryDC)
        memoryDC->SelectObject(wxNullBitmap);
    delete bitmap;
    bitmap = nullptr;
}

void zvNativeImageBase::releasePicture()
{
    releaseBitmap();
    ZV_DELETE(pictureSpec);
    pictureSpec = nullptr;
}

void zvNativeImageBase::setPicture(const char* pictureText)
{
    releasePicture();
    pictureSpec = loadPicture(pictureText, false);
    asWindow()->Refresh();
}

bool zvNativeImageBase::prepareBitmap()
{
    const wxSize area = asWindow()->GetClientSize();
    if (area.x <= 0 || area.y <= 0)
        return false;
    if (!memoryDC)
        memoryDC = new wxMemoryDC;
    if (!pictureSpec)
        return false;
    const bool followsSize = !pictureSpec->tile && (composite || !pictureSpec->noResize);
    if (bitmap && (!followsSize || bitmap->GetSize() == area))
        return true;
    memoryDC->SelectObject(wxNullBitmap);
    delete bitmap;
    bitmap = new wxBitmap(pictureSpec->imageForArea(area));
    hasMask = bitmap->GetMask() != nullptr;
    if (composite && (hasMask || (pictureSpec->noResize && !pictureSpec->tile) || pictureSpec->isotropic)) {
        // The picture over the background, composed in memory: GTK 3 device
        // contexts cannot copy a window onto itself.
        const wxSize size = pictureSpec->tile ? bitmap->GetSize() : area;
        auto* composed = new wxBitmap(size);
        {
            wxMemoryDC dc(*composed);
            dc.SetBackground(wxBrush(asWindow()->GetBackgroundColour()));
            dc.Clear();
            dc.DrawBitmap(*bitmap, pictureSpec->tile ? wxPoint(0, 0) : pictureSpec->placement(area).GetPosition(),
                          true);
        }
        delete bitmap;
        bitmap = composed;
        hasMask = false;
    }
    memoryDC->SelectObject(*bitmap);
    return true;
}

// Sends what the paint drew to the X server. The toolkit paints straight
// onto the window's own surface and does not flush it at the end of a paint,
// and cairo can keep a copy that covers the whole surface in an image of its
// own (shared memory, where the server offers it) until a flush: a picture
// stretched over the whole window would otherwise leave the window unpainted.
static void flushPaint(wxDC& dc)
{
    wxGraphicsContext* context = dc.GetGraphicsContext();
    if (auto* cairo = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr)
        cairo_surface_flush(cairo_get_target(cairo));
}

void zvNativeImageBase::onPaint(wxPaintEvent& event)
{
    if (!prepareBitmap()) {
        event.Skip();
        return;
    }
    wxPaintDC dc(asWindow());
    const wxSize area = asWindow()->GetClientSize();
    const wxSize size = bitmap->GetSize();
    const wxRect centred(wxPoint((area.x - size.x) / 2, (area.y - size.y) / 2), size);
    pictureSpec->draw(dc, wxPoint(0, 0), area, centred, *bitmap, *memoryDC, hasMask);
    flushPaint(dc);
}

void zvNativeImageBase::onEraseBackground(wxEraseEvent& event)
{
    if (!prepareBitmap())
        event.Skip();
}

// ---- the picture field's control --------------------------------------------------------

wxBEGIN_EVENT_TABLE(zvNativeImage, BaseWindow)
    EVT_KEY_DOWN(zvNativeImage::onKeyDown)
    EVT_KEY_UP(zvNativeImage::onKeyUp)
    EVT_CHAR(zvNativeImage::onChar)
    EVT_MOUSE_EVENTS(zvNativeImage::onMouse)
    EVT_PAINT(zvNativeImage::paint)
    EVT_ERASE_BACKGROUND(zvNativeImage::eraseBackground)
wxEND_EVENT_TABLE()

zvNativeImage::zvNativeImage(ControlHost* host, ScreenControl* screenControl)
    : zvNativeImageBase(host, screenControl, false),
      ForwardingWindow(host->controlParent(), wxID_ANY, position, size, wxCLIP_SIBLINGS)
{
    setHandCursor(screenControl->keyCode != 0);
    layout();
}

zvNativeImage::~zvNativeImage() = default;

void zvNativeImage::setValue(const char* text, int32_t length)
{
    if (!text || length <= 0 || !*text) {
        control->hideFieldControl();
        return;
    }
    setPicture(std::string(text, strnlen(text, static_cast<size_t>(length))).c_str());
}

int zvNativeImage::translateKey(ufcb*, cfld*, int32_t keyCode, int32_t* result)
{
    switch (labelKeyCode(keyCode, result)) {
    case 0: return 0;
    case 2: return 2;
    default: return 1;
    }
}

void zvNativeImage::fkeyChanged()
{
    setHandCursor(control->keyCode != 0);
}

// Keys and the mouse go to the character window's key handling with the
// control, as from every field's control.
