#include "files/names.h"
#include "files/os.h"
