// qkuser.cpp - user paths and file-name expansion.
#include "core/qkuser.h"

void freeUserPaths() {}
