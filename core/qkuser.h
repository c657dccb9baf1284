// qkuser.h - user paths and file-name expansion.
#pragma once

// Frees the 26 per-drive current directories.
void freeUserPaths();
