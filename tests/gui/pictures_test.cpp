// pictures_test.cpp - pictures: specifications and their keywords, the
// file's bytes fetched through the program side, the picture cache, damaged
// and fuzzed picture files refused without a fault, and the picture field's
// control showing a PNG tiled, a BMP stretched and a PNG in proportion on a
// real window, drawn by PRINT FIELDS. The pictures are made by the tests.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "core/countedtext.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/ufcb.h"
#include "gui/controls/controlhost.h"
#include "gui/windows/controlfactory.h"
#include "gui/windows/fieldedit.h"
#include "gui/dispatcher/fields.h"
#include "gui/controls/fieldvalues.h"
#include "gui/controls/imagecontrol.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/textwin.h"
#include "fieldwindow.h"
#include "guiframe.h"
#include "multivalues.h"
#include "interp/remotecalls.h"
#include "link/actionnumbers.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/screenactions.h"
#include "screen/controltypes.h"
#include "screen/pictures.h"
#include "support/testsupport.h"
#include "support/windowshot.h"

namespace {

void addHandlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_TIFF))
        wxImage::AddHandler(new wxTIFFHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO))
        wxImage::AddHandler(new wxICOHandler);
}

// 40 × 20 red with a blue 10 × 10 square in its top-left corner.
wxImage markedPicture()
{
    wxImage image(40, 20);
    image.SetRGB(wxRect(0, 0, 40, 20), 220, 0, 0);
    image.SetRGB(wxRect(0, 0, 10, 10), 0, 0, 220);
    return image;
}

std::string encoded(const wxImage& image, wxBitmapType type)
{
    addHandlers();
    wxMemoryOutputStream out;
    wxImage copy = image;
    EXPECT_TRUE(copy.SaveFile(out, type)) << type;
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// The program side's answer replaced: the name asked for is kept, and the
// bytes of the PNG picture go back (none for a name holding "missing").
std::vector<std::string> requested;
std::string answerBytes;

void answerPicture(const RemoteCall& call)
{
    requested.push_back(call.text(0) ? call.text(0) : "");
    const bool missing = requested.back().find("missing") != std::string::npos;
    CallFunctionRemote(GETPICTUREDATARET, IN_RESP,
                       {blobParam(missing ? 0 : static_cast<int32_t>(answerBytes.size()),
                                  missing ? nullptr : answerBytes.data())});
}

class AnsweredPictures {
public:
    AnsweredPictures()
    {
        static const RemoteHandlerEntry answering[] = {{GETPICTUREDATACALL, answerPicture}};
        installRemoteHandlers(answering);
        answerBytes = encoded(markedPicture(), wxBITMAP_TYPE_PNG);
        requested.clear();
        savedCache = Clientfieldsconfig.pictureCache;
        Clientfieldsconfig.pictureCache = 0;
        clearPictureCache();
    }
    ~AnsweredPictures()
    {
        clearPictureCache();
        Clientfieldsconfig.pictureCache = savedCache;
        registerProgramActionHandlers();
    }

private:
    uint8_t savedCache;
};

uint32_t rgbAt(const wxImage& image, int x, int y)
{
    return static_cast<uint32_t>(image.GetRed(x, y)) << 16 | image.GetGreen(x, y) << 8 | image.GetBlue(x, y);
}

}  // namespace

TEST(WxPictures, SpecificationsNameTheFileAndSetTheSizing)
{
    AnsweredPictures answered;
    struct Case {
        const char* specification;
        const char* name;   // none: no picture
        bool tile, noResize, isotropic;
    } cases[] = {
        {"logo.png", "logo.png", false, false, false},
        {"logo.png:TILE", "logo.png", true, true, false},
        {" logo.png : noresize ", " logo.png ", false, true, false},
        {"logo.png:TILE:ISOTROPIC", "logo.png", false, false, true},
        {"logo.png:ISOTROPIC:TILE", "logo.png", true, true, true},
        {"C:\\pics\\a.bmp:NORESIZE", "C:\\pics\\a.bmp", false, true, false},
        {":/srv/pics/a.png:CACHE", ":/srv/pics/a.png", false, false, false},
        {"a:TILE:b:c", "b:c", true, true, false},
        {"a:b:c:d:e:f:g:h:i", "a:b:c:d:e:f:g:h:i", false, false, false},
        {"a:b:c:d:e:f:g:h:i:j", nullptr, false, false, false},
        {"missing.png", "missing.png", false, false, false},
    };
    for (const Case& c : cases) {
        requested.clear();
        PictureSpec* spec = loadPicture(c.specification, false);
        if (c.name && strcmp(c.name, "missing.png") != 0) {
            ASSERT_NE(spec, nullptr) << c.specification;
            EXPECT_EQ(requested, std::vector<std::string>{c.name}) << c.specification;
            EXPECT_EQ(spec->tile, c.tile) << c.specification;
            EXPECT_EQ(spec->noResize, c.noResize) << c.specification;
            EXPECT_EQ(spec->isotropic, c.isotropic) << c.specification;
            EXPECT_EQ(spec->imageSize(), wxSize(40, 20));
        } else {
            EXPECT_EQ(spec, nullptr) << c.specification;
            EXPECT_EQ(requested.size(), c.name ? 1u : 0u) << c.specification;
        }
        ZV_DELETE(spec);
    }
    // The sizes in an area of 100 × 100 pixels.
    PictureSpec* spec = loadPicture("logo.png", false);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->displaySize(wxSize(100, 100)), wxSize(100, 100));
    spec->isotropic = true;
    EXPECT_EQ(spec->displaySize(wxSize(100, 100)), wxSize(100, 50));
    EXPECT_EQ(spec->placement(wxSize(100, 100)), wxRect(0, 25, 100, 50));
    EXPECT_EQ(spec->scaledSize(wxSize(100, 100), 2, 2), wxSize(50, 25));
    spec->noResize = true;
    EXPECT_EQ(spec->displaySize(wxSize(100, 100)), wxSize(40, 20));
    EXPECT_EQ(spec->placement(wxSize(30, 10)), wxRect(-5, -5, 40, 20));
    const wxImage made = spec->imageForArea(wxSize(100, 100));
    EXPECT_EQ(made.GetSize(), wxSize(40, 20));
    EXPECT_EQ(rgbAt(made, 2, 2), 0x0000DCu);
    ZV_DELETE(spec);
}

TEST(WxPictures, TheCacheReadsANameOnceHandsOutCopiesAndDropsAsTold)
{
    AnsweredPictures answered;
    auto load = [](const char* specification) {
        PictureSpec* spec = loadPicture(specification, true);
        EXPECT_NE(spec, nullptr) << specification;
        return spec;
    };
    // Caching off: every load reads the file, nothing is kept.
    ZV_DELETE(load("a.png"));
    ZV_DELETE(load("a.png"));
    EXPECT_EQ(requested.size(), 2u);
    EXPECT_EQ(cachedPictureCount(), 0);
    // CACHE: read once; each caller gets a copy of the same picture, icon too.
    PictureSpec* first = load("a.png:CACHE");
    PictureSpec* second = load("a.png:CACHE");
    EXPECT_EQ(requested.size(), 3u);
    EXPECT_EQ(cachedPictureCount(), 1);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->picture, second->picture);
    EXPECT_EQ(rgbAt(*first->picture->image, 2, 2), rgbAt(*second->picture->image, 2, 2));
    ASSERT_NE(second->picture->icon, nullptr);
    EXPECT_EQ(second->picture->icon->GetWidth(), 40);
    ZV_DELETE(first);
    ZV_DELETE(second);
    // NOCACHE drops the cached picture and reads the file again.
    ZV_DELETE(load("a.png:NOCACHE"));
    EXPECT_EQ(requested.size(), 4u);
    EXPECT_EQ(cachedPictureCount(), 0);
    // The PICTURE setting: on keeps pictures; turning it off clears them.
    Clientfieldsconfig.pictureCache = 1;
    ZV_DELETE(load("a.png"));
    ZV_DELETE(load("b.png"));
    ZV_DELETE(load("a.png"));
    EXPECT_EQ(requested.size(), 6u);
    dropPictureCacheIfOff();
    EXPECT_EQ(cachedPictureCount(), 2);
    Clientfieldsconfig.pictureCache = 0;
    dropPictureCacheIfOff();
    EXPECT_EQ(cachedPictureCount(), 0);
}

TEST(WxPictures, TheProgramSideReadsTheFileAndAMissingOneIsNoPicture)
{
    registerProgramActionHandlers();
    TempDir dir;
    ASSERT_EQ(applyDriveStatement(("C:," + dir.path() + ",x,\\").c_str()), 0);
    writeFile(dir.file("logo.png"), encoded(markedPicture(), wxBITMAP_TYPE_PNG));
    PictureSpec* spec = loadPicture((":" + dir.file("logo.png") + ":NOCACHE").c_str(), false);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->imageSize(), wxSize(40, 20));
    ZV_DELETE(spec);
    EXPECT_EQ(loadPicture((":" + dir.file("none.png")).c_str(), false), nullptr);
    std::string bytes = "left as it was";
    EXPECT_FALSE(remoteGetPictureData((":" + dir.file("none.png")).c_str(), &bytes));
    EXPECT_TRUE(bytes.empty());
    // Names of the language, on the drive table's letters.
    for (const char* name : {"logo.png:NORESIZE", "C:\\logo.png:TILE", "c:logo.png"}) {
        spec = loadPicture(name, false);
        EXPECT_NE(spec, nullptr) << name;
        ZV_DELETE(spec);
    }
    freeDriveTable();
}

namespace {

// The bytes with a 32-bit number put at the offset, big- or little-endian.
std::string withNumber(std::string bytes, size_t at, uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; i++)
        bytes[at + i] = static_cast<char>(value >> (bigEndian ? 24 - 8 * i : 8 * i));
    return bytes;
}

// An 8-bit run-length BMP of 4 × 2 pixels whose codes are given.
std::string rleBmp(const std::string& codes)
{
    std::string bytes(14 + 40 + 256 * 4, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    bytes = withNumber(bytes, 10, static_cast<uint32_t>(bytes.size()), false);
    bytes = withNumber(bytes, 14, 40, false);
    bytes = withNumber(bytes, 18, 4, false);
    bytes = withNumber(bytes, 22, 2, false);
    bytes[26] = 1;
    bytes[28] = 8;
    bytes[30] = 1;
    return bytes + codes;
}

}  // namespace

TEST(WxPictures, DamagedFilesAreRefusedAndFuzzedOnesNeverFault)
{
    addHandlers();
    const wxImage image = markedPicture();
    // A GIF of 1 × 1 pixel with a table of two colours.
    static const char GIF[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                              ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;";
    const std::vector<std::string> sound = {
        encoded(image, wxBITMAP_TYPE_PNG), encoded(image, wxBITMAP_TYPE_BMP), std::string(GIF, sizeof GIF - 1),
        encoded(image, wxBITMAP_TYPE_JPEG), encoded(image, wxBITMAP_TYPE_TIFF),
        rleBmp(std::string("\x04\x01\x00\x00\x04\x02\x00\x01", 8)), encoded(image, wxBITMAP_TYPE_ICO)};
    const int widths[] = {40, 40, 1, 40, 40, 4, 40};
    for (size_t i = 0; i < sound.size(); i++) {
        wxImage* decoded = decodePicture(sound[i].data(), sound[i].size());
        ASSERT_NE(decoded, nullptr) << i;
        EXPECT_EQ(decoded->GetWidth(), widths[i]) << i;
        delete decoded;
    }
    // Headers that lie about sizes, counts and offsets.
    std::vector<std::pair<const char*, std::string>> damaged;
    auto add = [&](const char* what, std::string bytes) { damaged.emplace_back(what, std::move(bytes)); };
    const std::string& png = sound[0];
    const std::string& bmp = sound[1];
    add("PNG cut short", png.substr(0, png.size() / 2));
    add("PNG a million pixels wide", withNumber(png, 16, 0x00FFFFFF, true));
    add("PNG chunk beyond the data", withNumber(png, 33, 0x7FFFFFF0, true));
    add("BMP pixels beyond the data", withNumber(bmp, 10, static_cast<uint32_t>(bmp.size() + 100), false));
    add("BMP 100000 pixels wide", withNumber(bmp, 18, 100000, false));
    add("BMP rows beyond the data", withNumber(bmp, 22, 400, false));
    add("BMP 1000 colours of 8 bits", withNumber(rleBmp(std::string("\x00\x01", 2)), 46, 1000, false));
    add("BMP run past the line", rleBmp(std::string("\x09\x01\x00\x01", 4)));
    add("BMP move past the picture", rleBmp(std::string("\x00\x02\x01\x05\x00\x01", 6)));
    add("BMP literal beyond the data", rleBmp(std::string("\x00\x04\x01", 3)));
    std::string gif = sound[2];
    std::string flat = gif;
    flat[8] = flat[9] = 0;
    add("GIF of no height", flat);
    add("GIF cut in its colour table", gif.substr(0, 20));
    // Two frames of 5000 × 5000: each allowed, together too many pixels.
    const std::string frame = std::string(",\0\0\0\0\x88\x13\x88\x13\0\x02\x01\0\0", 14);
    add("GIF frames over the limit together", std::string("GIF89a\x01\0\x01\0\0\0\0", 13) + frame + frame + ";");
    std::string jpeg = sound[3];
    add("JPEG cut in its headers", jpeg.substr(0, 30));
    add("TIFF directory beyond the data", withNumber(sound[4], 4, static_cast<uint32_t>(sound[4].size() + 8), false));
    add("not a picture", "plain text, not a picture");
    add("nothing", "");
    // Nothing of it is printed: the picture is refused, no more.
    CaptureStderr printed;
    for (const auto& [what, bytes] : damaged)
        EXPECT_EQ(decodePicture(bytes.data(), bytes.size()), nullptr) << what;

    // Random damage: bytes changed, cut short, lengthened. Any answer but a fault.
    const char* runsText = getenv("ZV_PICTURE_FUZZ_RUNS");
    const int runs = runsText ? atoi(runsText) : 6000;
    std::mt19937 random(1);
    int decoded = 0;
    for (int run = 0; run < runs; run++) {
        std::string bytes = sound[run % sound.size()];
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; i++) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8))); break;
            case 2: bytes.resize(std::max<size_t>(at, 1)); break;
            default: bytes.insert(at, std::string(1 + random() % 64, static_cast<char>(random()))); break;
            }
        }
        if (wxImage* image = decodePicture(bytes.data(), bytes.size())) {
            EXPECT_LE(static_cast<int64_t>(image->GetWidth()) * image->GetHeight(), 25000000);
            delete image;
            decoded++;
        }
    }
    // Some damage leaves a picture that still decodes.
    EXPECT_GT(decoded, 0);
    EXPECT_EQ(printed.text(), "");
}

// ---- the picture field's control ---------------------------------------------------------

namespace {

class WxPictureControl : public GuiFrameSuite {
protected:
    void SetUp() override
    {
        registerProgramActionHandlers();
        window = openFieldWindow(unit, 4, RowCol(1, 2), 16, 60);
        ASSERT_NE(window, nullptr);
        writeFile(dir.file("marked.png"), encoded(markedPicture(), wxBITMAP_TYPE_PNG));
        wxImage green(8, 8);
        green.SetRGB(wxRect(0, 0, 8, 8), 0, 200, 0);
        writeFile(dir.file("green.bmp"), encoded(green, wxBITMAP_TYPE_BMP));
    }
    void TearDown() override
    {
        remoteScreenWindowClose(&unit, true);
        processEventsUntilIdle();
        EXPECT_EQ(mainControlContainer()->areaCount(), 0);
    }
    // A picture field of rows × columns cells at the cell, its data the
    // specification.
    zvNativeImage* show(cfld& block, int row, int column, int rows, int columns, const std::string& specification)
    {
        block = fieldOnCells(CONTROL_PICTURE, row, column, static_cast<int>(specification.size()));
        block.areaRows = rows;
        block.areaColumns = columns;
        EXPECT_EQ(createScreenControl(&unit, &block, &block, false), 0);
        ScreenControl* control = block.fieldData;
        memcpy(control->data + 2, specification.data(), specification.size());
        setCountedLength(control->data, static_cast<int>(specification.size()));
        layoutFieldControls(&unit, &block, &block, false, 0);
        processEventsUntilIdle();
        return dynamic_cast<zvNativeImage*>(block.fieldData->nativeControl);
    }
    // The control's pixels as the X server shows them.
    static bool grab(zvNativeImage* image, WindowShot& shot, wxPoint* origin)
    {
        mainFrame->Raise();
        processEventsUntilIdle();
        GtkWidget* widget = static_cast<GtkWidget*>(mainFrame->GetHandle());
        GdkWindow* frame = widget ? gtk_widget_get_window(widget) : nullptr;
        *origin = image->GetScreenPosition() - mainFrame->GetScreenPosition();
        return frame && grabWindow("", gdk_x11_window_get_xid(frame), shot);
    }

    ufcb unit;
    ScreenWindow* window = nullptr;
    TempDir dir;
};

}  // namespace

// PRINT FIELDS with "P rows/columns" fields: a PNG tiled, a BMP stretched
// and the PNG kept in proportion, as the X server shows them.
TEST_F(WxPictureControl, PrintFieldsShowsAPngTiledABmpStretchedAndAPngInProportion)
{
    const bool side = programSide;
    programSide = false;
    DefaultFieldSettings settings;
    const std::string png = ":" + dir.file("marked.png");
    TestArray specs = TestArray::strings({"1,1,P 6/20;9,1,P 6/20;1,25,P 6/20"}, 60);
    TestArray values = TestArray::strings({png + ":TILE", ":" + dir.file("green.bmp"), png + ":ISOTROPIC"}, 200);
    Operand arguments[] = {values.operand()};
    EXPECT_EQ(processFields(&unit, FIELDS_PRINT, {&specs.entry}, -1, arguments, arguments + 1), 0);
    programSide = side;
    processEventsUntilIdle();
    // The fields' controls, by their cells.
    zvNativeImage *tiles = nullptr, *whole = nullptr, *kept = nullptr;
    for (zvSizedArea* area : mainControlContainer()->areas()) {
        zvNativeControl* native = zvNativeControl::asNativeControl(area);
        if (native->controlTypeOf() != CONTROL_PICTURE)
            continue;
        const ScreenControl* control = native->screenControl();
        zvNativeImage* image = dynamic_cast<zvNativeImage*>(native);
        (control->column == 24 ? kept : control->row == 0 ? tiles : whole) = image;
    }
    ASSERT_NE(tiles, nullptr);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(tiles->GetClientSize(), wxSize(20 * controlCellSize().x, 6 * controlCellSize().y));
    ASSERT_TRUE(tiles->prepareBitmap());
    ASSERT_TRUE(whole->prepareBitmap());
    ASSERT_TRUE(kept->prepareBitmap());
    // A tiled picture keeps its own size; a stretched one takes the control's.
    EXPECT_EQ(tiles->preparedBitmap()->GetSize(), wxSize(40, 20));
    EXPECT_EQ(whole->preparedBitmap()->GetSize(), whole->GetClientSize());
    WindowShot shot;
    wxPoint at;
    for (int tries = 0; tries < 20; tries++) {
        ASSERT_TRUE(grab(tiles, shot, &at));
        if (shot.pixel(at.x + 2, at.y + 2) == 0x0000DC)
            break;
    }
    // The blue corner of every tile: at 0, 40 and 80 across and 0 and 20 down.
    for (const wxPoint& corner : {wxPoint(0, 0), wxPoint(40, 0), wxPoint(80, 0), wxPoint(0, 20), wxPoint(40, 20)}) {
        EXPECT_EQ(shot.pixel(at.x + corner.x + 2, at.y + corner.y + 2), 0x0000DCu) << corner.x << "," << corner.y;
        EXPECT_EQ(shot.pixel(at.x + corner.x + 20, at.y + corner.y + 5), 0xDC0000u) << corner.x << "," << corner.y;
    }
    wxPoint wholeAt;
    ASSERT_TRUE(grab(whole, shot, &wholeAt));
    const wxSize size = whole->GetClientSize();
    for (const wxPoint& place : {wxPoint(1, 1), wxPoint(size.x / 2, size.y / 2), wxPoint(size.x - 2, size.y - 2)})
        EXPECT_EQ(shot.pixel(wholeAt.x + place.x, wholeAt.y + place.y), 0x00C800u) << place.x << "," << place.y;
    // In proportion: as wide as the field (the field is less than twice as
    // wide as high), half as high, in the middle; the blue quarter-height
    // corner scaled with it.
    wxPoint keptAt;
    ASSERT_TRUE(grab(kept, shot, &keptAt));
    const wxSize area = kept->GetClientSize();
    const int height = area.x / 2, top = (area.y - height) / 2;
    ASSERT_LT(height, area.y);
    EXPECT_EQ(shot.pixel(keptAt.x + 2, keptAt.y + top + 2), 0x0000DCu);
    EXPECT_EQ(shot.pixel(keptAt.x + area.x - 3, keptAt.y + top + height - 3), 0xDC0000u);
    EXPECT_NE(shot.pixel(keptAt.x + area.x / 2, keptAt.y + top - 2), 0xDC0000u);
    EXPECT_NE(shot.pixel(keptAt.x + area.x / 2, keptAt.y + top + height + 1), 0xDC0000u);
    // A picture that cannot be read shows none; an empty value hides the field.
    tiles->setValue(":missing.png", 12);
    EXPECT_EQ(tiles->picture(), nullptr);
    EXPECT_FALSE(tiles->prepareBitmap());
    ScreenControl* wholeControl = whole->screenControl();
    whole->setValue("", 0);
    processEventsUntilIdle();
    EXPECT_EQ(wholeControl->nativeControl, nullptr);
}

// A picture far wider than high (or higher than wide) kept in proportion in
// a field: the side the scale cuts below one pixel keeps one, and the
// picture shows in it.
TEST_F(WxPictureControl, APictureTooThinToScaleShowsAtLeastOnePixel)
{
    const struct { const char* name; wxSize size; int row; } cases[] = {{"wide.png", wxSize(4000, 1), 0},
                                                                         {"tall.png", wxSize(1, 4000), 8}};
    cfld blocks[2];
    for (const auto& c : cases) {
        wxImage thin(c.size);
        thin.SetRGB(wxRect(wxPoint(0, 0), c.size), 0, 0, 220);
        writeFile(dir.file(c.name), encoded(thin, wxBITMAP_TYPE_PNG));
        zvNativeImage* image = show(blocks[c.row / 8], c.row, 0, 6, 20, ":" + dir.file(c.name) + ":ISOTROPIC");
        ASSERT_NE(image, nullptr) << c.name;
        ASSERT_TRUE(image->prepareBitmap()) << c.name;
        const wxSize area = image->GetClientSize();
        const wxSize shown = image->preparedBitmap()->GetSize();
        EXPECT_EQ(shown, c.size.x > c.size.y ? wxSize(area.x, 1) : wxSize(1, area.y)) << c.name;
        EXPECT_EQ(rgbAt(image->preparedBitmap()->ConvertToImage(), 0, 0), 0x0000DCu) << c.name;
    }
}

TEST_F(WxPictureControl, MovementKeysLeaveAPictureFieldAndOthersDoNotEditIt)
{
    cfld block;
    zvNativeImage* image = show(block, 0, 0, 4, 10, ":" + dir.file("marked.png"));
    ASSERT_NE(image, nullptr);
    // Key codes: Tab 9, Enter 13.
    int32_t result = 0;
    EXPECT_EQ(image->translateKey(&unit, &block, 9, &result), 2);
    EXPECT_EQ(result, EXIT_TAB);
    EXPECT_EQ(image->translateKey(&unit, &block, 'x', &result), 1);
    EXPECT_EQ(image->translateKey(&unit, &block, 13, &result), 0);
    EXPECT_TRUE(image->alwaysActive());
}
