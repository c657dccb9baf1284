// osfont.cpp - fonts private to the process, through fontconfig.
//
// The faces are added to the process's current font configuration, which
// the toolkit's font map takes up when it starts; added later, a second
// file would stay unseen by the map already made.
#include <fontconfig/fontconfig.h>
#include <string>
#include <strings.h>

#include "core/platform/platform.h"

int osAddPrivateFont(const char* path)
{
    return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path)) ? 1 : 0;
}

// The family fontconfig chooses for a requested family name, aliases
// applied; "" when it chooses none.
static std::string matchedFamily(const char* name)
{
    std::string family;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return family;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* value = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch && value)
        family = reinterpret_cast<const char*>(value);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

bool osFontFaceAvailable(const char* face)
{
    const std::string chosen = matchedFamily(face);
    if (chosen.empty())
        return false;
    // A name fontconfig knows neither as a face nor as an alias gets the
    // same last-resort family as a name no system has.
    return strcasecmp(chosen.c_str(), face) == 0 || chosen != matchedFamily("zv-no-such-face-name");
}
