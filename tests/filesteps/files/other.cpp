#include "files/os.h"
