// pictures.h - the screen side's picture cache.
#pragma once

// Deletes every cached picture.
void clearPictureCache();
// CLEARPICTURECACHE: the PICTURE setting changed; the cache is cleared
// unless caching is on in the screen side's settings.
void dropPictureCacheIfOff();
