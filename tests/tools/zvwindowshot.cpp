// zvwindowshot: grabs a top-level window of the display DISPLAY names into
// a picture file. "zvwindowshot WINDOW FILE.ppm"; exit code 0, or 1 when
// the window cannot be read or the file not written.
#include <cstdlib>
#include <cstdio>

#include "support/windowshot.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: zvwindowshot WINDOW FILE.ppm\n");
        return 2;
    }
    WindowShot shot;
    return grabWindow("", strtoul(argv[1], nullptr, 0), shot) && writePpm(shot, argv[2]) ? 0 : 1;
}
