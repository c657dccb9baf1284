#include "files/blocks.h"
#include "files/names.h"
