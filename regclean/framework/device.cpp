// device.cpp - the device base, the keyboard, the mouse with its table of
// pointer images, and the caret.
#include "regclean/framework/device.h"

#include <cstring>

#include "regclean/framework/codeset.h"
#include "regclean/framework/display.h"

// Keyboard, mouse and caret share one device base that keeps a state and answers queries about it.
// The event manager hands each device its events through HandleEvent and calls Poll, where a
// keyboard or mouse that is switched off takes its own kind of event from the head of the queue.
// The first mouse builds a table of pointer images shared by every mouse, mixing system pointers
// with drawn ones; an image event looks its pointer up there by code. The table outlives single
// mice and is freed only by ReleaseImages with a true flag.
ZAF_CLASS(ZafDevice, 3000, ZafElement)
ZAF_CLASS(ZafCursor, 3001, ZafDevice)
ZAF_CLASS(ZafKeyboard, 3002, ZafDevice)
ZAF_CLASS(ZafMouse, 3003, ZafDevice)

ZafDisplay* ZafDevice::display = nullptr;
ZafEventQueue* ZafDevice::eventManager = nullptr;
// One table serves every mouse. It is null before the first mouse is constructed and again after
// ReleaseImages(true), so readers test it before indexing.
ZafMouseData** ZafMouse::mouseImages = nullptr;

namespace {

// ---- the pointer images ----
// Rows from the top: '#' black, 'g' grey, 'o' white, '.' transparent.
struct ZafStaticImage {
    // pixelsOf reads height strings of width characters without checking, so both sizes must match
    // the rows exactly. The hot spot counts from 0 at the top left pixel.
    int width, height, hotX, hotY;
    const char* const* rows;
};

// 11 x 19, hot spot 0, 0
const char* const arrowRows[] = {
    "#..........",
    "##.........",
    "#o#........",
    "#oo#.......",
    "#ooo#......",
    "#oooo#.....",
    "#ooooo#....",
    "#oooooo#...",
    "#ooooooo#..",
    "#oooooooo#.",
    "#ooooo#####",
    "#oo#oo#....",
    "#o#.#oo#...",
    "##..#oo#...",
    "#....#oo#..",
    ".....#oo#..",
    "......#oo#.",
    "......#oo#.",
    ".......##..",
};
// The hot spot is the tip of the arrow, the very first pixel.
const ZafStaticImage arrow{11, 19, 0, 0, arrowRows};

// 5 x 15, hot spot 2, 6: a stem of 13 rows between two serifs.
const char serif[] = "##.##", stem[] = "..#..";
// The rows repeat two shared strings: one serif, 13 stems and one serif make the 15 rows that the
// height below promises.
const char* const textBeamRows[] = {
    serif, stem, stem, stem, stem, stem, stem, stem, stem, stem, stem, stem, stem, stem, serif,
};
const ZafStaticImage textBeam{5, 15, 2, 6, textBeamRows};

// 15 x 27, hot spot 7, 13
const char* const hourglassRows[] = {
    "###############",
    "#ooooooooooooo#",
    "###############",
    ".#ooooooooooo#.",
    ".#ooooooooooo#.",
    "..#ooooooooo#..",
    "..#ooooooooo#..",
    "...#ooooooo#...",
    "....#ggggg#....",
    "....#ggggg#....",
    ".....#ggg#.....",
    ".....#ggg#.....",
    "......#g#......",
    "......#g#......",
    "......#o#......",
    ".....#ooo#.....",
    ".....#ooo#.....",
    "....#ooooo#....",
    "....#ooooo#....",
    "...#ooooooo#...",
    "..#ggggggggg#..",
    "..#ggggggggg#..",
    ".#ggggggggggg#.",
    ".#ggggggggggg#.",
    "###############",
    "#ooooooooooooo#",
    "###############",
};
// An odd width and height give a true centre: 7 columns lie on either side of column 7 and 13 rows
// above and below row 13.
const ZafStaticImage hourglass{15, 27, 7, 13, hourglassRows};

// 19 x 19, hot spot 9, 9
const char* const fourWaysRows[] = {
    ".........#.........",
    "........###........",
    ".......#.#.#.......",
    "......#..#..#......",
    ".........#.........",
    ".........#.........",
    "...#.....#.....#...",
    "..#......#......#..",
    ".#.......#.......#.",
    "###################",
    ".#.......#.......#.",
    "..#......#......#..",
    "...#.....#.....#...",
    ".........#.........",
    ".........#.........",
    "......#..#..#......",
    ".......#.#.#.......",
    "........###........",
    ".........#.........",
};
const ZafStaticImage fourWays{19, 19, 9, 9, fourWaysRows};

// 16 x 12, hot spot 7, 5
const char* const leftRightRows[] = {
    "................",
    "....#......#....",
    "...#........#...",
    "..#..........#..",
    ".#............#.",
    "################",
    "################",
    ".#............#.",
    "..#..........#..",
    "...#........#...",
    "....#......#....",
    "................",
};
// With even sizes there is no middle pixel. Column 7 of 16 and row 5 of 12 is the upper left of
// the four pixels around the centre, and lies on the upper of the two bars.
const ZafStaticImage leftRight{16, 12, 7, 5, leftRightRows};

// 12 x 16, hot spot 5, 7
const char* const upDownRows[] = {
    ".....##.....",
    "....####....",
    "...#.##.#...",
    "..#..##..#..",
    ".#...##...#.",
    ".....##.....",
    ".....##.....",
    ".....##.....",
    ".....##.....",
    ".....##.....",
    ".....##.....",
    ".#...##...#.",
    "..#..##..#..",
    "...#.##.#...",
    "....####....",
    ".....##.....",
};
const ZafStaticImage upDown{12, 16, 5, 7, upDownRows};

// 12 x 12, hot spot 5, 5
const char* const topLeftBottomRightRows[] = {
    "#####.......",
    "###.........",
    "#.##........",
    "#..##.......",
    "#...##......",
    ".....##.....",
    "......##....",
    ".......##..#",
    "........##.#",
    ".........###",
    "..........##",
    ".......#####",
};
const ZafStaticImage topLeftBottomRight{12, 12, 5, 5, topLeftBottomRightRows};

// 12 x 12, hot spot 5, 5
const char* const topRightBottomLeftRows[] = {
    ".......#####",
    ".........###",
    "........##.#",
    ".......##..#",
    "......##...#",
    ".....##.....",
    "....##......",
    "#..##.......",
    "#.##........",
    "###.........",
    "##..........",
    "#####.......",
};
const ZafStaticImage topRightBottomLeft{12, 12, 5, 5, topRightBottomLeftRows};

// 11 x 11, hot spot 5, 5
const char* const crossRows[] = {
    ".....#.....",
    ".....#.....",
    ".....#.....",
    ".....#.....",
    ".....#.....",
    "#####.#####",
    ".....#.....",
    ".....#.....",
    ".....#.....",
    ".....#.....",
    ".....#.....",
};
// The centre pixel at 5, 5 is transparent, so the spot being pointed at stays visible between the
// four arms.
const ZafStaticImage cross{11, 11, 5, 5, crossRows};

// 20 x 20, hot spot 7, 7
const char* const noDropRows[] = {
    "....................",
    "......########......",
    "....############....",
    "...###oooooooo###...",
    "..####o......oo###..",
    "..#####........o##..",
    ".##oo###.......oo##.",
    ".##o..###.......o##.",
    ".##o...###......o##.",
    ".##o....###.....o##.",
    ".##o.....###....o##.",
    ".##o......###...o##.",
    ".##o.......###..o##.",
    ".##oo.......###oo##.",
    "..##o........#####..",
    "..###oo......o####..",
    "...###oooooooo####..",
    "....#############...",
    "......########......",
    "....................",
};
// The hot spot is 7, 7 as in the two page images, so changing between them leaves the pointed-at
// position the same distance from the image's corner.
const ZafStaticImage noDrop{20, 20, 7, 7, noDropRows};

// 15 x 26, hot spot 7, 7
const char* const pageRows[] = {
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    ".......#.......",
    "..#############",
    "..#oooo#o#oooo#",
    "..#oooo#oo#ooo#",
    "..#oooo#ooo#oo#",
    "..#oooo#oooo#o#",
    "..######ooooo##",
    ".......#oooooo#",
    ".......#ooooooo",
    ".......#ooooooo",
    ".......#ooooo##",
    ".......#oo#oo#.",
    ".......#o#.#oo#",
    ".......##..#oo#",
    ".......#....#oo",
    "............#oo",
    ".............#o",
    ".............#o",
    "..............#",
};
// Seven empty rows at the top put the tip of the arrow in row 7, column 7, which is the hot spot.
// Columns 2 to 6 of rows 19 to 23 are empty and take the copy mark.
const ZafStaticImage page{15, 26, 7, 7, pageRows};

// 19 x 26, hot spot 7, 7
const char* const pagesRows[] = {
    "...................",
    "...................",
    "..###############..",
    "..#ooooooooooooo#..",
    "..#ooooooooooooo###",
    "..#ooooooooooooo#o#",
    "..#ooooooooooooo#o#",
    "..#oooo#oooooooo#o#",
    "..#############o#o#",
    "..#oooo#o#oooo#o#o#",
    "..#oooo#oo#ooo#o#o#",
    "..#oooo#ooo#oo#o#o#",
    "..#oooo#oooo#o#o#o#",
    "..#oooo#ooooo##o#o#",
    "..#oooo#oooooo#o#o#",
    "..#oooo#ooooooo##o#",
    "..#oooo#oooooooo#o#",
    "..#oooo#ooooo######",
    "..#oooo#oo#oo##o#o#",
    "..#oooo#o#o#oo#o#o#",
    "..#oooo##oo#oo#o#o#",
    "..###########oo##o#",
    "..#ooooooooo#oo##o#",
    "..############oo#o#",
    "....#oooooooo#oo#o#",
    "....###############",
};
const ZafStaticImage pages{19, 26, 7, 7, pagesRows};

// 16 x 17, hot spot 9, 7
const char* const columnSplitRows[] = {
    ".......#.#......",
    ".......#.#......",
    ".......#.#......",
    ".......#.#......",
    "...#...#.#..#...",
    "..#....#.#...#..",
    ".#.....#.#....#.",
    "########.#######",
    ".#.....#.#....#.",
    "..#....#.#...#..",
    "...#...#.#..#...",
    ".......#.#......",
    ".......#.#......",
    ".......#.#......",
    ".......#.#......",
    ".......#.#......",
    ".......#.#......",
};
const ZafStaticImage columnSplit{16, 17, 9, 7, columnSplitRows};

// 17 x 18, hot spot 9, 9
const char* const rowSplitRows[] = {
    "........#........",
    ".......###.......",
    "......#.#.#......",
    ".....#..#..#.....",
    "........#........",
    "........#........",
    "........#........",
    "........#........",
    "#################",
    ".................",
    "#################",
    "........#........",
    "........#........",
    "........#........",
    ".....#..#..#.....",
    "......#.#.#......",
    ".......###.......",
    "........#........",
};
// The hot spot lies in row 9, the empty row between the two bars in rows 8 and 10.
const ZafStaticImage rowSplit{17, 18, 9, 9, rowSplitRows};

// The copy pointers are the move pointers with this plus drawn over them,
// its top left corner at column 2, row 19.
const char* const copyMarkRows[] = {
    "..#..",
    "..#..",
    "#####",
    "..#..",
    "..#..",
};
// The last two numbers before the rows are a position here, not a hot spot. An image drawn with
// the mark must be at least 7 wide and 24 high, since pixelsOf does not clip it.
const ZafStaticImage copyMark{5, 5, 2, 19, copyMarkRows};

struct PointerRow {
    // A code of 0 ends the table; otherwise it becomes the number ID by which the mouse finds the
    // entry.
    int32_t code;
    unsigned systemPointer;     // 0: none, the image is shown
    const ZafStaticImage* image;
    bool copy = false;          // the copy mark is drawn over the image
};

// Several codes may share a system pointer or an image, as the arrow and select rows do. A row
// with a system pointer still names an image, because the pixel array is built for every row.
const PointerRow pointerRows[] = {
    {ZAF_POINTER_ARROW, IDC_ARROW, &arrow},
    {ZAF_POINTER_SELECT, IDC_ARROW, &arrow},
    {ZAF_POINTER_TEXT, IDC_IBEAM, &textBeam},
    {ZAF_POINTER_WAIT, IDC_WAIT, &hourglass},
    {ZAF_POINTER_MOVE, IDC_SIZEALL, &fourWays},
    {ZAF_POINTER_LEFT_EDGE, IDC_SIZEWE, &leftRight},
    {ZAF_POINTER_RIGHT_EDGE, IDC_SIZEWE, &leftRight},
    {ZAF_POINTER_TOP_EDGE, IDC_SIZENS, &upDown},
    {ZAF_POINTER_BOTTOM_EDGE, IDC_SIZENS, &upDown},
    {ZAF_POINTER_TOP_LEFT, IDC_SIZENWSE, &topLeftBottomRight},
    {ZAF_POINTER_TOP_RIGHT, IDC_SIZENESW, &topRightBottomLeft},
    {ZAF_POINTER_BOTTOM_LEFT, IDC_SIZENESW, &topLeftBottomRight},
    {ZAF_POINTER_BOTTOM_RIGHT, IDC_SIZENWSE, &topRightBottomLeft},
    {ZAF_POINTER_CROSS, IDC_CROSS, &cross},
    {ZAF_POINTER_NO_DROP, 0, &noDrop},
    {ZAF_POINTER_DRAG_MOVE, 0, &page},
    {ZAF_POINTER_DRAG_COPY, 0, &page, true},
    {ZAF_POINTER_DRAG_MOVE_MANY, 0, &pages},
    {ZAF_POINTER_DRAG_COPY_MANY, 0, &pages, true},
    {ZAF_POINTER_COLUMN_SPLIT, 0, &columnSplit},
    {ZAF_POINTER_ROW_SPLIT, 0, &rowSplit},
    {0, 0, nullptr, false},
};
// This must equal the number of rows before the closing one. buildMouseImages allocates by this
// number but fills until it meets code 0, so a row added without raising it would write past the
// array.
const int POINTER_COUNT = 21;

uint8_t* pixelsOf(const ZafStaticImage& image, bool copy)
{
    // The caller owns the array and frees it with delete[].
    uint8_t* pixels = new uint8_t[static_cast<size_t>(image.width * image.height)];
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            char c = image.rows[y][x];
            // The values are colour indexes: 0, 7 and 15 are black, light grey and white in the
            // screen display's standard colours. A character other than the three drawn ones
            // becomes 255, the transparent value.
            pixels[y * image.width + x] = c == '#' ? 0 : c == 'g' ? 7 : c == 'o' ? 15 : 255;
        }
    // the mark's hot spot fields hold where it stands in the image
    for (int y = 0; copy && y < copyMark.height; y++)
        for (int x = 0; x < copyMark.width; x++)
            if (copyMark.rows[y][x] == '#')
                pixels[(copyMark.hotY + y) * image.width + copyMark.hotX + x] = 0;
    return pixels;
}

void buildMouseImages()
{
    // Registering the release along with the build ties the table's end to the callback, since no
    // single mouse frees it.
    AddI18nCallback(ZafMouse::ReleaseImages, nullptr, 0);
    // The extra place is for the closing null, which the loops over the table rely on instead of a
    // count.
    ZafMouse::mouseImages = new ZafMouseData*[POINTER_COUNT + 1];
    int n = 0;
    for (const PointerRow* row = pointerRows; row->code != 0; row++, n++) {
        ZafMouseStruct image;
        image.width = row->image->width;
        image.height = row->image->height;
        image.hotSpotX = row->image->hotX;
        image.hotSpotY = row->image->hotY;
        image.array = pixelsOf(*row->image, row->copy);
        auto* entry = new ZafMouseData(image);
        // The temporary pixels go as soon as the entry is made; image.array must not be used after
        // this.
        delete[] image.array;
        entry->SetNumericID(static_cast<ZafNumberID>(row->code));
        ZafMouseStruct& mouse = entry->Mouse();
        // A system pointer is marked borrowed so that it is never destroyed through the entry. The
        // rest are made from their pixels, which needs a display: mice constructed before the
        // display leave these entries without a pointer made here.
        if (row->systemPointer) {
            mouse.pointer = loadCursor(row->systemPointer);
            mouse.borrowed = true;
        } else if (zafDisplay) {
            zafDisplay->CreateMouseHandle(mouse);
        }
        ZafMouse::mouseImages[n] = entry;
    }
    ZafMouse::mouseImages[n] = nullptr;
}

}   // namespace

// ---- device ----

void ZafDevice::DropOwnEvent(int32_t eventClass)
{
    // Only a device that is off discards input; one that is on leaves the queue alone.
    if (state != ZAF_DEVICE_OFF || !eventManager)
        return;
    ZafEvent head;
    // The first call only looks: the event is kept in the queue. Polling is turned off because
    // this runs from Poll, which GetEvent itself calls, and would otherwise recurse; not waiting
    // lets an empty queue return at once.
    if (eventManager->GetEvent(head, ZAF_QUEUE_KEEP | ZAF_QUEUE_NO_POLL | ZAF_QUEUE_NO_WAIT) != 0)
        return;
    // A raw system event is classified first, so that it is dropped like a translated one. The
    // second GetEvent, without the keep flag, is what removes it. Only the head is examined, so an
    // event of this class behind another one stays for a later poll.
    if (head.type == eventClass || (head.type == ZAF_EVENT_OS && head.ClassifyEvent() == eventClass))
        eventManager->GetEvent(head, ZAF_QUEUE_NO_POLL | ZAF_QUEUE_NO_WAIT);
}

int ZafDevice::HandleEvent(const ZafEvent& event)
{
    switch (event.type) {
    case ZAF_DEVICE_QUERY:
        return state;
    case ZAF_DEVICE_ON:
    case ZAF_DEVICE_OFF:
        // The two event codes double as the state values, so the event type is stored as it is.
        SetState(event.type);
        break;
    }
    return event.type;
}

// ---- keyboard ----

ZafKeyboard::ZafKeyboard(int32_t state) : ZafDevice(ZAF_EVENT_KEY, state)
{
    active = 1;
    NameAfterClass(className, classID);
}

ZafKeyboard::~ZafKeyboard()
{
    active = 0;
}

void ZafKeyboard::Poll()
{
    DropOwnEvent(ZAF_EVENT_KEY);
}

// ---- mouse ----

ZafMouse::ZafMouse(int32_t state, int32_t image) : ZafDevice(ZAF_EVENT_MOUSE, state), image(image)
{
    active = 1;
    NameAfterClass(className, classID);
    // Later mice find the table present and reuse it.
    if (!mouseImages)
        buildMouseImages();
}

ZafMouse::~ZafMouse()
{
    active = 0;
    // With false this returns at once, so the table survives for other mice.
    ReleaseImages(false);
}

void ZafMouse::ReleaseImages(bool flag)
{
    if (!flag || !mouseImages)
        return;
    for (int i = 0; mouseImages[i]; i++)
        delete mouseImages[i];
    delete[] mouseImages;
    // Clearing the pointer makes a second call harmless and lets a later mouse build the table
    // again.
    mouseImages = nullptr;
}

int ZafMouse::HandleEvent(const ZafEvent& event)
{
    int32_t type = event.type;
    // The base stores the state and gives the answer first; what follows only carries the change
    // to the system pointer.
    int answer = ZafDevice::HandleEvent(event);
    if (type == ZAF_DEVICE_ON || type == ZAF_DEVICE_OFF) {
        showCursor(type == ZAF_DEVICE_ON);
    } else if (type <= -3200 && type >= -3299) {
        // The code is remembered even when the table is absent or has no such entry; in that case
        // the pointer on screen stays as it was.
        SetImage(type);
        for (int i = 0; mouseImages && mouseImages[i]; i++)
            if (mouseImages[i]->NumericID() == type) {
                setCursor(mouseImages[i]->Mouse().pointer);
                break;
            }
    } else if (type == ZAF_DEVICE_POSITION) {
        setCursorPos(event.position.column, event.position.line);
    }
    return answer;
}

void ZafMouse::Poll()
{
    DropOwnEvent(ZAF_EVENT_MOUSE);
}

// ---- caret ----

ZafCursor::ZafCursor(int32_t state, int32_t image) : ZafDevice(ZAF_DEVICE_CARET, state), image(image)
{
    active = 1;
    NameAfterClass(className, classID);
}

int ZafCursor::HandleEvent(const ZafEvent& event)
{
    // The base has set the state by the time the caret is shown or hidden. An insert or overtype
    // code only changes the remembered image.
    int answer = ZafDevice::HandleEvent(event);
    switch (event.type) {
    case ZAF_DEVICE_ON:
        showCaret(nullptr);
        break;
    case ZAF_DEVICE_OFF:
        hideCaret(nullptr);
        break;
    case ZAF_CARET_INSERT:
    case ZAF_CARET_OVERTYPE:
        SetImage(event.type);
        break;
    }
    return answer;
}
