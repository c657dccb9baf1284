// pictureheaders.h - the kinds of picture file the runtime shows, told by
// their content, and the check of their headers against their bytes.
#pragma once

#include <cstddef>
#include <cstdint>

enum PictureKind : int { PICTURE_UNKNOWN, PICTURE_PNG, PICTURE_JPEG, PICTURE_GIF, PICTURE_BMP, PICTURE_TIFF,
                         PICTURE_ICO };

// The kind the first bytes name.
PictureKind pictureKindOf(const uint8_t* bytes, size_t length);
// True when the bytes are a picture of a known kind whose headers hold
// within its bytes (every length, count and offset) and whose size is
// within the limits (20000 pixels a side, 25 million in all).
bool pictureHeadersSound(const uint8_t* bytes, size_t length);
