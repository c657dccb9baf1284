// fontcache.h - the toolkit fonts behind font ids: made from a face, fitted
// to a request, kept in a cache of the most recently used, and the font of
// a native control.
#pragma once

#include <cstdint>

#include "screen/fonts.h"

class wxDC;
class wxFont;

#define FONT_CACHE_SIZE 40

// A new font of the flags' face and style fitted to the request on the
// context; the caller deletes it. A face id with no face is the default
// face.
wxFont* createFontFromSpec(wxDC& dc, const FontFlags& flags, const FontSize& size);
// The font of the flags fitted to the request, from the cache (a miss
// evicts the least recently used entry). The cache owns the font: it lives
// until its entry is reused or the cache is deleted.
wxFont* getCachedFont(const FontFlags& flags, const FontSize& size);
// Where the request stands in the cache, 0 for the most recently used; -1
// when it is not cached.
int32_t fontCachePosition(const FontFlags& flags, const FontSize& size);
// Deletes the cache's entries and fonts (screen shutdown).
void deleteFontCaches();

// The font of a control of the type in a cell of cellWidth × cellHeight
// pixels: the flags' face and style, as high as the type and size word
// allow (controlFontHeight).
wxFont* getControlFont(int controlType, const FontFlags& flags, int32_t cellWidth, int32_t cellHeight);

// The flags that name a toolkit font (the font dialog's choice): MAX and
// NOWIDTH, its slant, weight and underline, and the face of its name and
// family.
void fontFlagsFromWxFont(FontFlags* out, const wxFont& font);
