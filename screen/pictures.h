// pictures.h - the screen side's pictures: a picture specification (a file
// name and ":"-separated keywords) loaded into an image, and the picture
// cache.
#pragma once

#include <wx/gdicmn.h>

class wxImage;

// One loaded picture.
class ImageType {
public:
    explicit ImageType(wxImage* image) : image(image) {}
    virtual ~ImageType();
    ImageType(const ImageType&) = delete;
    ImageType& operator=(const ImageType&) = delete;
    wxImage* image;   // owned
};

// A loaded specification: the picture and how it is to be sized.
class PictureSpec {
public:
    PictureSpec() = default;
    virtual ~PictureSpec();
    PictureSpec(const PictureSpec&) = delete;
    PictureSpec& operator=(const PictureSpec&) = delete;

    // The picture's size in an area: its own with noResize, the largest of
    // its proportions with isotropic, else the area's (stretched).
    wxSize displaySize(const wxSize& area) const;
    // A copy of the picture at finalSize (both sides above 0).
    wxImage makeImage(const wxSize& finalSize) const;

    ImageType* picture = nullptr;   // owned
    bool noResize = false, tile = false, isotropic = false;
};

// The picture of a specification, read from its file; none for a
// specification of more than 9 parts or a file that is missing or cannot
// be read. The caller owns it.
PictureSpec* loadPicture(const char* specification, bool wantIcon);

// Deletes every cached picture.
void clearPictureCache();
// CLEARPICTURECACHE: the PICTURE setting changed; the cache is cleared
// unless caching is on in the screen side's settings.
void dropPictureCacheIfOff();
