// pictures.cpp - the picture cache. Pictures are read from their files each
// time they are shown, so the cache holds none and clearing it deletes nothing.
#include "screen/pictures.h"

#include "link/fieldsconfig.h"

void clearPictureCache() {}

void dropPictureCacheIfOff()
{
    if (!Clientfieldsconfig.pictureCache)
        clearPictureCache();
}
