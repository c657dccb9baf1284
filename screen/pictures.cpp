// pictures.cpp - picture specifications, the loading of a picture through
// the program side (which reads the file where the program runs), the
// picture cache and the sizing and drawing of a picture in an area.
#include "screen/pictures.h"

#include <algorithm>
#include <map>
#include <string>
#include <strings.h>
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "core/basic.h"
#include "core/zvalloc.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "screen/pictureheaders.h"

// A specification has at most this many ":"-separated parts.
#define PICTURE_SPEC_PARTS 9

// The picture cache: one ImageType per file name (compared exactly),
// owned by the cache.
static std::map<std::string, ImageType*> pictureCache;

// An ImageType owns both its image and its icon, which is why copies are made through clone and
// not by sharing pointers.
ImageType::~ImageType()
{
    delete image;
    delete icon;
}

// Builds the icon from the image at most once. A call with want false leaves an existing icon in
// place.
void ImageType::makeIcon(bool want)
{
    ZV_ASSERT(image);
    if (!want || icon)
        return;
    icon = new wxIcon;
    icon->CopyFromBitmap(wxBitmap(*image));
}

ImageType* ImageType::clone() const
{
    ZV_ASSERT(image);
    // wxImage objects share their pixels when assigned, so Copy is needed to give the clone pixels
    // of its own.
    auto* copy = ZV_NEW ImageType(new wxImage(image->Copy()));
    if (icon)
        copy->icon = new wxIcon(*icon);
    return copy;
}

PictureSpec::~PictureSpec()
{
    ZV_DELETE(picture);
}

wxSize PictureSpec::imageSize() const
{
    ZV_ASSERT(picture && picture->image);
    return wxSize(picture->image->GetWidth(), picture->image->GetHeight());
}

// The size the picture takes in area. noResize is tested first and so wins over isotropic; with
// neither set, the picture is stretched to the whole area.
wxSize PictureSpec::displaySize(const wxSize& area) const
{
    const wxSize own = imageSize();
    if (noResize)
        return own;
    if (isotropic && own.x > 0 && own.y > 0) {
        // A side the scale cuts below one pixel keeps one, so that a picture
        // much wider than high (or higher than wide) still shows.
        const double rx = static_cast<double>(area.x) / own.x, ry = static_cast<double>(area.y) / own.y;
        auto scaled = [](double size, int areaSide) { return std::min(areaSide, std::max(1, static_cast<int>(size))); };
        if (ry < rx)
            return wxSize(scaled(own.x * ry, area.x), area.y);
        // The smaller ratio decides, so that both sides fit. A 200 × 100 picture in a 100 × 100
        // area has rx 0.5 and ry 1, and becomes 100 × 50.
        return wxSize(area.x, scaled(own.y * rx, area.y));
    }
    return area;
}

wxSize PictureSpec::scaledSize(const wxSize& area, double xScale, double yScale) const
{
    const wxSize size = displaySize(area);
    return wxSize(static_cast<int>(size.x / xScale), static_cast<int>(size.y / yScale));
}

wxImage PictureSpec::makeImage(const wxSize& finalSize) const
{
    ZV_ASSERT(finalSize.GetWidth() > 0 && finalSize.GetHeight() > 0);
    // Rescale changes the image it is called on, so the work is done on a copy and the picture
    // keeps its own pixels for later sizes.
    wxImage copy = picture->image->Copy();
    if (copy.GetWidth() != finalSize.x || copy.GetHeight() != finalSize.y)
        copy.Rescale(finalSize.x, finalSize.y, wxIMAGE_QUALITY_HIGH);
    return copy;
}

wxImage PictureSpec::imageForArea(const wxSize& area) const
{
    return makeImage(displaySize(area));
}

// Centres the picture in the area. With noResize it can be larger than the area, and then the
// position is negative: 150 wide in 100 gives x = -25.
wxRect PictureSpec::placement(const wxSize& area) const
{
    const wxSize size = displaySize(area);
    return wxRect(wxPoint((area.x - size.x) / 2, (area.y - size.y) / 2), size);
}

// Draws source either once at rectangle, which is relative to origin, or as tiles over the whole
// area. Tiling ignores rectangle and uses bitmap just for the tile's size.
void PictureSpec::draw(wxDC& dc, const wxPoint& origin, const wxSize& area, const wxRect& rectangle,
                       const wxBitmap& bitmap, wxDC& source, bool useMask) const
{
    if (!tile) {
        dc.Blit(origin + rectangle.GetPosition(), rectangle.GetSize(), &source, wxPoint(0, 0), wxCOPY, useMask);
        return;
    }
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    // A side of 0 would keep the loops below from ever advancing.
    if (width <= 0 || height <= 0)
        return;
    // Tiles in the last column and row are cut to the area: 40-wide tiles in an area of 100 start
    // at 0, 40 and 80, and the last is drawn 20 wide.
    for (int y = 0; y < area.y; y += height)
        for (int x = 0; x < area.x; x += width)
            dc.Blit(origin + wxPoint(x, y), wxSize(std::min(width, area.x - x), std::min(height, area.y - y)), &source,
                    wxPoint(0, 0), wxCOPY, useMask);
}

// ---- decoding -------------------------------------------------------------------------

static wxBitmapType handlerType(PictureKind kind)
{
    switch (kind) {
    case PICTURE_PNG: return wxBITMAP_TYPE_PNG;
    case PICTURE_JPEG: return wxBITMAP_TYPE_JPEG;
    case PICTURE_GIF: return wxBITMAP_TYPE_GIF;
    case PICTURE_BMP: return wxBITMAP_TYPE_BMP;
    case PICTURE_TIFF: return wxBITMAP_TYPE_TIFF;
    case PICTURE_ICO: return wxBITMAP_TYPE_ICO;
    default: return wxBITMAP_TYPE_INVALID;
    }
}

// The toolkit's handler of a kind, added when the application has not.
static bool haveHandler(wxBitmapType type)
{
    if (wxImage::FindHandler(type))
        return true;
    switch (type) {
    case wxBITMAP_TYPE_PNG: wxImage::AddHandler(new wxPNGHandler); break;
    case wxBITMAP_TYPE_JPEG: wxImage::AddHandler(new wxJPEGHandler); break;
    case wxBITMAP_TYPE_GIF: wxImage::AddHandler(new wxGIFHandler); break;
    case wxBITMAP_TYPE_TIFF: wxImage::AddHandler(new wxTIFFHandler); break;
    case wxBITMAP_TYPE_ICO: wxImage::AddHandler(new wxICOHandler); break;
    // BMP comes here, as wxImage installs that handler itself; the lookup below gives the answer
    // for whatever was not added.
    default: break;
    }
    return wxImage::FindHandler(type) != nullptr;
}

// Answers a new image that the caller owns, or null. The headers are checked before the handler
// sees the data, so a picture beyond the size limits is refused before its pixels are decoded.
wxImage* decodePicture(const char* bytes, size_t length)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    const wxBitmapType type = handlerType(pictureKindOf(data, length));
    if (type == wxBITMAP_TYPE_INVALID || !pictureHeadersSound(data, length) || !haveHandler(type))
        return nullptr;
    auto* image = new wxImage;
    // Silences the toolkit's log messages until this function returns.
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes, length);
    // The handler itself, told to be quiet: through wxImage it would let
    // the JPEG library print its warnings about damaged data on standard
    // error.
    // A damaged file may decode to an image without pixels, which no size
    // scales: it is no picture.
    if (!wxImage::FindHandler(type)->LoadFile(image, stream, false) || !image->IsOk() || image->GetWidth() <= 0 ||
        image->GetHeight() <= 0) {
        delete image;
        return nullptr;
    }
    return image;
}

// ---- loading --------------------------------------------------------------------------

static std::string trimmedPart(const std::string& part)
{
    const size_t first = part.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return part.substr(first, part.find_last_not_of(' ') - first + 1);
}

// The specification's file name and keywords; false for too many parts.
// cacheChoice: 1 CACHE, 0 NOCACHE, -1 the PICTURE setting decides.
static bool parsePictureSpec(const std::string& text, std::string* name, PictureSpec* spec, int* cacheChoice)
{
    // Neighbouring parts that are not keywords are joined again with their colon, so a file name
    // may contain one: "C:\a.png:TILE" splits into three parts and gives the name "C:\a.png". A
    // run that starts after a keyword replaces the earlier name.
    std::string run;
    bool inRun = false;
    int parts = 0;
    for (size_t start = 0;; parts++) {
        // Tested before a part is read, so nine parts pass and a tenth fails. By then name and
        // spec may be partly filled.
        if (parts == PICTURE_SPEC_PARTS)
            return false;
        const size_t colon = text.find(':', start);
        const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string word = trimmedPart(part);
        bool keyword = true;
        if (strcasecmp(word.c_str(), "CACHE") == 0) {
            *cacheChoice = 1;
        } else if (strcasecmp(word.c_str(), "NOCACHE") == 0) {
            *cacheChoice = 0;
        } else if (strcasecmp(word.c_str(), "TILE") == 0) {
            spec->tile = spec->noResize = true;
        } else if (strcasecmp(word.c_str(), "NORESIZE") == 0) {
            spec->noResize = true;
        } else if (strcasecmp(word.c_str(), "ISOTROPIC") == 0) {
            spec->isotropic = true;
            // The later word wins: "TILE:ISOTROPIC" scales the picture, while "ISOTROPIC:TILE"
            // sets noResize again, which displaySize tests first.
            spec->tile = spec->noResize = false;
        } else {
            keyword = false;
            run = inRun ? run + ":" + part : part;
            *name = run;
        }
        inRun = !keyword;
        if (colon == std::string::npos)
            return true;
        start = colon + 1;
    }
}

static void dropCachedPicture(const std::string& name)
{
    auto found = pictureCache.find(name);
    if (found == pictureCache.end())
        return;
    ZV_DELETE(found->second);
    pictureCache.erase(found);
}

// Answers a new specification with its picture, owned by the caller, or null when the text is
// null, has too many parts, or the picture cannot be fetched or decoded.
PictureSpec* loadPicture(const char* specification, bool wantIcon)
{
    if (!specification)
        return nullptr;
    auto* spec = ZV_NEW PictureSpec;
    std::string name;
    int cacheChoice = -1;
    if (!parsePictureSpec(specification, &name, spec, &cacheChoice)) {
        ZV_DELETE(spec);
        return nullptr;
    }
    const bool caching = cacheChoice == 1 || (cacheChoice == -1 && Clientfieldsconfig.pictureCache);
    ImageType* picture = nullptr;
    if (caching) {
        auto found = pictureCache.find(name);
        if (found != pictureCache.end())
            picture = found->second;
    } else {
        // An uncached load also removes the cached picture of that name, so a later cached load
        // fetches the file again instead of finding the old one.
        dropCachedPicture(name);
    }
    if (!picture) {
        std::string bytes;
        wxImage* image = remoteGetPictureData(name.c_str(), &bytes) ? decodePicture(bytes.data(), bytes.size())
                                                                     : nullptr;
        if (!image) {
            ZV_DELETE(spec);
            return nullptr;
        }
        // The ImageType takes over image and deletes it in its destructor.
        picture = ZV_NEW ImageType(image);
        if (caching)
            pictureCache[name] = picture;
    }
    // Done before the clone, so that the cached picture keeps the icon for later requests and the
    // copy receives it too. A picture first cached without an icon gets one here when it is
    // wanted.
    picture->makeIcon(wantIcon);
    // The cache keeps its own; the caller gets a copy.
    spec->picture = caching ? picture->clone() : picture;
    return spec;
}

// Specifications already handed out stay valid, because loadPicture gave them clones of the cached
// pictures.
void clearPictureCache()
{
    for (auto& entry : pictureCache)
        ZV_DELETE(entry.second);
    pictureCache.clear();
}

int cachedPictureCount()
{
    return static_cast<int>(pictureCache.size());
}

// With the setting off this also removes pictures that were cached by an explicit CACHE keyword.
void dropPictureCacheIfOff()
{
    if (!Clientfieldsconfig.pictureCache)
        clearPictureCache();
}
