// windowgrab.cpp - a window's pixels from the X server, and picture files.
#include "support/windowshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <unistd.h>

// Carries a window's pixels from the X server into a WindowShot and between a WindowShot and a
// binary P6 picture file. The grab opens and closes a connection of its own on each call, and a
// failed grab leaves the shot as it was. A failed read may already have changed the shot's size or
// pixels, so callers must heed the result.
bool grabWindow(const std::string& display, unsigned long window, WindowShot& shot)
{
    Display* server = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!server)
        return false;
    XWindowAttributes attributes;
    XImage* image = nullptr;
    if (XGetWindowAttributes(server, window, &attributes))
        image = XGetImage(server, window, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image) {
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
        uint8_t* out = shot.rgb.data();
        for (int y = 0; y < shot.height; y++)
            for (int x = 0; x < shot.width; x++) {
                unsigned long value = XGetPixel(image, x, y);
                // Scales a channel of any depth to 0..255: mask 0xF800 becomes shift 11 and mask
                // 31, so a field of 16 gives 16 * 255 / 31 = 131. An empty mask gives 0 instead of
                // dividing by zero.
                auto channel = [&](unsigned long mask) {
                    int shift = 0;
                    while (mask && !(mask & 1)) {
                        mask >>= 1;
                        shift++;
                    }
                    return static_cast<uint8_t>(mask ? ((value >> shift) & mask) * 255 / mask : 0);
                };
                *out++ = channel(image->red_mask);
                *out++ = channel(image->green_mask);
                *out++ = channel(image->blue_mask);
            }
        XDestroyImage(image);
    }
    XCloseDisplay(server);
    return image != nullptr;
}

bool writePpm(const WindowShot& shot, const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fprintf(f, "P6\n%d %d\n255\n", shot.width, shot.height);
    bool written = fwrite(shot.rgb.data(), 1, shot.rgb.size(), f) == shot.rgb.size();
    // Closing comes first so that it happens even after a short write; it also flushes, so a full
    // disk may show only here.
    return fclose(f) == 0 && written;
}

bool readPpm(const std::string& path, WindowShot& shot)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    int maximum = 0;
    // fgetc takes exactly one separator byte; a blank in the format would also swallow leading
    // pixel bytes such as 10 or 32.
    bool read = fscanf(f, "P6 %d %d %d", &shot.width, &shot.height, &maximum) == 3 && maximum == 255 &&
                shot.width > 0 && shot.height > 0 && fgetc(f) != EOF;
    if (read) {
        shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
        read = fread(shot.rgb.data(), 1, shot.rgb.size(), f) == shot.rgb.size();
    }
    fclose(f);
    return read;
}

std::string windowShotToolPath()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "zvwindowshot";
    // readlink does not end the text itself, hence the byte kept free above.
    self[n] = 0;
    std::string path = self;
    return path.substr(0, path.rfind('/') + 1) + "zvwindowshot";
}
