// pictures.cpp - picture specifications and the picture cache. Pictures are
// read from their files each time they are loaded, so the cache holds none
// and clearing it deletes nothing.
#include "screen/pictures.h"

#include <string>
#include <strings.h>
#include <cstdio>
#include <sys/stat.h>
#include <vector>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "core/zvalloc.h"
#include "link/fieldsconfig.h"

ImageType::~ImageType()
{
    delete image;
}

PictureSpec::~PictureSpec()
{
    ZV_DELETE(picture);
}

wxSize PictureSpec::displaySize(const wxSize& area) const
{
    const wxSize own(picture->image->GetWidth(), picture->image->GetHeight());
    if (noResize)
        return own;
    if (isotropic && own.x > 0 && own.y > 0) {
        const double rx = static_cast<double>(area.x) / own.x, ry = static_cast<double>(area.y) / own.y;
        if (ry < rx)
            return wxSize(static_cast<int>(own.x * ry), area.y);
        return wxSize(area.x, static_cast<int>(own.y * rx));
    }
    return area;
}

wxImage PictureSpec::makeImage(const wxSize& finalSize) const
{
    wxImage copy = picture->image->Copy();
    if (copy.GetWidth() != finalSize.x || copy.GetHeight() != finalSize.y)
        copy.Rescale(finalSize.x, finalSize.y, wxIMAGE_QUALITY_HIGH);
    return copy;
}

static std::string trimmedPart(const std::string& part)
{
    const size_t first = part.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return part.substr(first, part.find_last_not_of(' ') - first + 1);
}

PictureSpec* loadPicture(const char* specification, bool wantIcon)
{
    (void)wantIcon;
    if (!specification)
        return nullptr;
    std::string text(specification), name, run;
    bool inRun = false, noResize = false, tile = false, isotropic = false;
    int parts = 0;
    for (size_t start = 0;; parts++) {
        if (parts == 9)
            return nullptr;
        const size_t colon = text.find(':', start);
        const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string word = trimmedPart(part);
        if (strcasecmp(word.c_str(), "CACHE") == 0 || strcasecmp(word.c_str(), "NOCACHE") == 0) {
            inRun = false;
        } else if (strcasecmp(word.c_str(), "TILE") == 0) {
            tile = noResize = true;
            inRun = false;
        } else if (strcasecmp(word.c_str(), "NORESIZE") == 0) {
            noResize = true;
            inRun = false;
        } else if (strcasecmp(word.c_str(), "ISOTROPIC") == 0) {
            isotropic = true;
            tile = noResize = false;
            inRun = false;
        } else {
            run = inRun ? run + ":" + part : part;
            inRun = true;
            name = run;
        }
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // The picture's bytes, decoded by their content.
    struct stat info;
    if (name.empty() || stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    FILE* file = fopen(name.c_str(), "rbe");
    if (!file)
        return nullptr;
    std::vector<char> bytes;
    char block[8192];
    for (size_t got; (got = fread(block, 1, sizeof block, file)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    fclose(file);
    auto* image = new wxImage;
    {
        wxLogNull quiet;
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        if (bytes.empty() || !image->LoadFile(stream, wxBITMAP_TYPE_ANY) || !image->IsOk()) {
            delete image;
            return nullptr;
        }
    }
    auto* spec = ZV_NEW PictureSpec;
    spec->picture = ZV_NEW ImageType(image);
    spec->noResize = noResize;
    spec->tile = tile;
    spec->isotropic = isotropic;
    return spec;
}

void clearPictureCache() {}

void dropPictureCacheIfOff()
{
    if (!Clientfieldsconfig.pictureCache)
        clearPictureCache();
}
