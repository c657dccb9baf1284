// picturefuzz.cpp - zvfuzzpictures: picture files, however damaged, and
// picture fields of any size and sizing end in a picture shown in at least
// one pixel or in no picture, never in a fault. Each input is one run: its
// first byte chooses the sizing keywords (ISOTROPIC, TILE, NORESIZE, in the
// order a specification gives them), the next two the field's rows and
// columns and the fourth the pixels of a cell; the rest is the file's
// bytes. The field "1,1,P rows/columns" is parsed in a window of 24 x 80;
// when it is taken, the file is decoded as the picture field decodes it and
// the picture is sized, placed and made for the field's pixels. A shown
// picture without a pixel, a made image of another size than the sizing
// gave, a field outside the window and a block of the allocator left after
// the run abort, as does any report of the sanitizers.
//
//   zvfuzzpictures [--seed N] [--runs N] [--max-len N] [--last FILE] [SEED-FILE...]
//
// Options as fuzzloop.h says; --runs defaults to 10000, --max-len to 20000.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include "core/countedtext.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "fuzz/fuzzloop.h"
#include "gui/models/fieldspec.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "screen/pictures.h"

namespace {

enum : uint8_t { ISOTROPIC = 1, TILE = 2, NORESIZE = 4, ISOTROPIC_LAST = 8 };
constexpr size_t HEADER = 4;

std::string encoded(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    wxImage copy = image;
    if (!copy.SaveFile(out, type))
        return "";
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Pictures of every kind, a square of another colour in a corner, and the
// thin ones that scale below a pixel.
std::vector<std::string> builtInSeeds()
{
    wxImage marked(40, 20);
    marked.SetRGB(wxRect(0, 0, 40, 20), 220, 0, 0);
    marked.SetRGB(wxRect(0, 0, 10, 10), 0, 0, 220);
    wxImage wide(4000, 1), tall(1, 4000);
    wide.SetRGB(wxRect(0, 0, 4000, 1), 0, 0, 220);
    tall.SetRGB(wxRect(0, 0, 1, 4000), 0, 200, 0);
    // A GIF of 1 x 1 pixel with a table of two colours.
    static const char GIF[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                              ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;";
    const struct { std::string bytes; uint8_t options, rows, columns, cell; } pictures[] = {
        {encoded(marked, wxBITMAP_TYPE_PNG), 0, 6, 20, 0x3B},
        {encoded(marked, wxBITMAP_TYPE_BMP), TILE, 6, 20, 0x12},
        {encoded(marked, wxBITMAP_TYPE_JPEG), ISOTROPIC, 5, 30, 0x7F},
        {encoded(marked, wxBITMAP_TYPE_GIF), NORESIZE, 3, 10, 0x21},
        {std::string(GIF, sizeof GIF - 1), ISOTROPIC, 23, 79, 0x00},
        {encoded(wide, wxBITMAP_TYPE_PNG), ISOTROPIC, 6, 20, 0x3B},
        {encoded(wide, wxBITMAP_TYPE_GIF), ISOTROPIC | TILE, 2, 2, 0x08},
        {encoded(tall, wxBITMAP_TYPE_BMP), ISOTROPIC, 6, 20, 0x3B},
        {encoded(tall, wxBITMAP_TYPE_JPEG), ISOTROPIC_LAST | TILE | ISOTROPIC, 24, 80, 0xFF},
        {encoded(marked, wxBITMAP_TYPE_PNG), 0, 30, 20, 0x3B},   // outside the window
    };
    std::vector<std::string> seeds;
    for (const auto& p : pictures)
        seeds.push_back(std::string{static_cast<char>(p.options), static_cast<char>(p.rows),
                                    static_cast<char>(p.columns), static_cast<char>(p.cell)} +
                        p.bytes);
    return seeds;
}

// Pieces of the kinds' headers that byte changes alone seldom spell.
const std::vector<std::string> WORDS = {
    "\x89PNG\r\n\x1a\n", "IHDR", "IDAT", "IEND", "PLTE", "tRNS", "GIF89a", "GIF87a", ",", "!\xF9\x04", ";", "BM",
    std::string("\xFF\xD8\xFF\xE0", 4), std::string("\xFF\xC0\x00\x11\x08", 5), std::string("\xFF\xDA", 2),
    std::string("\xFF\xD9", 2), std::string("\x00\x00\x00\x00", 4), std::string("\xFF\xFF\xFF\xFF", 4),
};

[[noreturn]] void fail(const char* what, const std::string& input)
{
    fprintf(stderr, "zvfuzzpictures: %s (input of %zu bytes, options %02X rows %u columns %u)\n", what, input.size(),
            static_cast<uint8_t>(input[0]), static_cast<uint8_t>(input[1]), static_cast<uint8_t>(input[2]));
    abort();
}

// The picture field of the input's rows and columns: its block, or false
// when the field string "r,c,P rows/cols" is refused.
bool parsePictureField(const std::string& input, ufcb& window, cfld& block)
{
    const std::string spec = "1,1,P " + std::to_string(static_cast<uint8_t>(input[1])) + "/" +
                             std::to_string(static_cast<uint8_t>(input[2]));
    std::vector<char> counted(spec.size() + 2);
    setCountedLength(counted.data(), static_cast<int>(spec.size()));
    memcpy(counted.data() + 2, spec.data(), spec.size());
    int32_t parsed = 0, protectedCount = 0, startField = 0;
    if (parseFieldSpec(&window, &block, nullptr, counted.data(), 1, static_cast<int>(counted.size()), 1, &parsed,
                       &protectedCount, &startField, 0) != 0)
        return false;
    if (block.row + block.areaRows > window.ufwinsize.row || block.column + block.areaColumns > window.ufwinsize.column)
        fail("a picture field outside its window", input);
    return true;
}

// The keywords in the order the option bits give them, as the picture
// specification applies them.
void applySizing(PictureSpec& spec, uint8_t options)
{
    auto isotropic = [&] {
        spec.isotropic = true;
        spec.tile = spec.noResize = false;
    };
    if ((options & ISOTROPIC) && !(options & ISOTROPIC_LAST))
        isotropic();
    if (options & TILE)
        spec.tile = spec.noResize = true;
    if (options & NORESIZE)
        spec.noResize = true;
    if ((options & ISOTROPIC) && (options & ISOTROPIC_LAST))
        isotropic();
}

void runOne(const std::string& input)
{
    if (input.size() < HEADER)
        return;
    const uint8_t options = static_cast<uint8_t>(input[0]);
    const uint8_t cell = static_cast<uint8_t>(input[3]);
    ufcb window;
    window.ufwinsize.set(24, 80);
    const size_t blocksBefore = zvAllocatedBlockCount();
    {
        cfld block;
        const bool taken = parsePictureField(input, window, block);
        wxImage* image = decodePicture(input.data() + HEADER, input.size() - HEADER);
        if (image && (image->GetWidth() <= 0 || image->GetHeight() <= 0))
            fail("a decoded picture without pixels", input);
        if (image && !taken)
            delete image;
        if (image && taken) {
            auto* spec = ZV_NEW PictureSpec;
            spec->picture = ZV_NEW ImageType(image);
            applySizing(*spec, options);
            const wxSize area(block.areaColumns * (1 + (cell & 0x07)), block.areaRows * (1 + (cell >> 3)));
            const wxSize size = spec->displaySize(area);
            if (size.x <= 0 || size.y <= 0)
                fail("a picture shown in no pixel", input);
            if (!spec->noResize && (size.x > area.x || size.y > area.y))
                fail("a picture sized beyond its field", input);
            const wxRect placed = spec->placement(area);
            if (placed.GetSize() != size)
                fail("a placement of another size", input);
            spec->scaledSize(area, 1.5, 2.0);
            // An unscaled picture is its own copy; the rest are made as the
            // field makes them.
            if (!spec->noResize && spec->imageForArea(area).GetSize() != size)
                fail("an image made at another size", input);
            ZV_DELETE(spec);
        }
    }
    const size_t blocksAfter = zvAllocatedBlockCount();
    if (blocksAfter != blocksBefore) {
        fprintf(stderr, "zvfuzzpictures: %zu blocks live after the run, %zu before it\n", blocksAfter, blocksBefore);
        writeLeakReport();
        fail("a leak (zv-electric-fence-leaks.txt lists the blocks)", input);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        fprintf(stderr, "zvfuzzpictures: the toolkit does not start\n");
        return 2;
    }
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);
    FuzzOptions options;
    options.runs = 10000;
    options.maxLength = 20000;
    if (!parseFuzzArguments(argc, argv, "zvfuzzpictures", options))
        return 2;
    programSide = false;
    runFuzzInputs(
        "zvfuzzpictures", options, builtInSeeds(),
        [&](const std::string& from, const std::vector<std::string>& seeds, FuzzRandom& random) {
            return mutateBytes(from, HEADER, seeds, WORDS, random, options.maxLength);
        },
        runOne);
    return 0;
}
