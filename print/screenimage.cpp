// screenimage.cpp - the screen image print: the pixels of the main frame or
// the command console printed as one page through the native print job or
// shown in its preview.
#include <cstring>
#include <cairo.h>
#include <cstdint>
#include <gtk/gtk.h>
#include <strings.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "core/zvalloc.h"
#include "files/printerlist.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/mainframe.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "print/printjobs.h"

namespace {

// The window's pixels, drawn by the window and its children into a memory
// picture: GTK 3 device contexts cannot read pixels back, and a picture
// taken from the screen would hold whatever covers the window. An empty
// image when the window is not on the screen.
wxImage renderWindowPixels(wxWindow* window)
{
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget || !window->IsShownOnScreen())
        return wxImage();
    const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
    if (width <= 0 || height <= 0)
        return wxImage();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    gtk_widget_draw(widget, cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    wxImage image(width, height, false);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* out = image.GetData();
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t pixel;
            memcpy(&pixel, pixels + static_cast<size_t>(y) * stride + x * 4, 4);
            unsigned char* rgb = out + (static_cast<size_t>(y) * width + x) * 3;
            rgb[0] = static_cast<unsigned char>(pixel >> 16);
            rgb[1] = static_cast<unsigned char>(pixel >> 8);
            rgb[2] = static_cast<unsigned char>(pixel);
        }
    cairo_surface_destroy(surface);
    return image;
}

// In GUI mode a key typed in the command console's character window shows
// the console; otherwise the main frame.
wxWindow* screenImageSource()
{
    const bool fromControl = terminalKeys.lastKeyRecord.control != nullptr;
    if ((Clientfieldsconfig.guiFlags & GUI_ON) && !fromControl && commandConsole)
        return commandConsole;
    return mainFrame;
}

void printScreenImageCall(const RemoteCall& call)
{
    printScreenImage(call.text(0));
}

const RemoteHandlerEntry screenImageHandlers[] = {
    {PRINTSCREENIMAGE, printScreenImageCall},
};

}  // namespace

void printWindowImage(wxWindow* source, const char* destination)
{
    if (!destination || strlen(destination) >= PRINTER_NAME_LIMIT)
        return;
    wxImage pixels = renderWindowPixels(source);
    if (!pixels.IsOk())
        return;
    const int kind = strncasecmp(destination, "WIN", 3) == 0 ? PRINT_MODE_NATIVE : PRINT_MODE_PREVIEW;
    PrintJob* job = createPrintJob(kind, 1, nullptr);
    if (!job)
        return;
    wxBitmap bitmap(pixels);
    NWPrinting::screenImage = &bitmap;
    // An empty buffer yields the one page that shows the picture.
    if (job->selectPrinter(destination) == 0)
        static_cast<NWPrinting*>(job)->printBuffer(nullptr, 0);
    NWPrinting::screenImage = nullptr;
    ZV_DELETE(job);
}

void printScreenImage(const char* destination)
{
    printWindowImage(screenImageSource(), destination);
}

void installScreenImagePrint()
{
    installRemoteHandlers(screenImageHandlers);
}
