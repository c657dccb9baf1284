// pictures.h - the screen side's pictures: a picture specification (a file
// name and ":"-separated keywords) loaded into an image whose bytes come
// from the program side, the sizing rules (stretched, isotropic, unscaled,
// tiled), and the picture cache.
#pragma once

#include <wx/gdicmn.h>

class wxBitmap;
class wxDC;
class wxIcon;
class wxImage;

// One loaded picture, and its icon once one is asked for.
class ImageType {
public:
    explicit ImageType(wxImage* image) : image(image) {}
    virtual ~ImageType();
    ImageType(const ImageType&) = delete;
    ImageType& operator=(const ImageType&) = delete;
    // Makes the icon from the image, once, when wanted.
    void makeIcon(bool want);
    // A new ImageType with copies of the image and the icon.
    ImageType* clone() const;

    wxImage* image;           // owned
    wxIcon* icon = nullptr;   // owned; none until makeIcon
};

// A loaded specification: the picture and how it is to be sized.
class PictureSpec {
public:
    PictureSpec() = default;
    virtual ~PictureSpec();
    PictureSpec(const PictureSpec&) = delete;
    PictureSpec& operator=(const PictureSpec&) = delete;

    wxSize imageSize() const;
    // The picture's size in an area: its own with noResize, the largest of
    // its proportions with isotropic, else the area's (stretched).
    wxSize displaySize(const wxSize& area) const;
    // displaySize divided by the scales.
    wxSize scaledSize(const wxSize& area, double xScale, double yScale) const;
    // A copy of the picture at finalSize (both sides above 0).
    wxImage makeImage(const wxSize& finalSize) const;
    wxImage imageForArea(const wxSize& area) const;
    // displaySize centred in the area (a negative place when the picture is
    // larger, so that its middle shows).
    wxRect placement(const wxSize& area) const;
    // Without tile one copy of the rectangle from the source at origin plus
    // the rectangle's place; with tile the area covered from its top-left
    // corner with copies of the bitmap, cut at the area's edges.
    void draw(wxDC& dc, const wxPoint& origin, const wxSize& area, const wxRect& rectangle, const wxBitmap& bitmap,
              wxDC& source, bool useMask) const;

    ImageType* picture = nullptr;   // owned
    bool noResize = false, tile = false, isotropic = false;
};

// The picture of a specification: a new PictureSpec the caller owns, or
// none for a specification of more than 9 parts, or a file that is missing,
// cannot be read, is of a kind not shown or whose headers do not hold.
// With the cache in use (CACHE, or the PICTURE setting without NOCACHE) a
// name is read once and the caller gets a copy; NOCACHE drops a cached
// picture of the name.
PictureSpec* loadPicture(const char* specification, bool wantIcon);
// The image of a picture file's bytes, told by their content; none when
// the kind is not shown or the headers do not hold. The caller owns it.
wxImage* decodePicture(const char* bytes, size_t length);

// Deletes every cached picture.
void clearPictureCache();
// The number of cached pictures.
int cachedPictureCount();
// CLEARPICTURECACHE: the PICTURE setting changed; the cache is cleared
// unless caching is on in the screen side's settings.
void dropPictureCacheIfOff();
