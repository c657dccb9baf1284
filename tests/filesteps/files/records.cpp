#include "files/records.h"
#include "files/engine.h"
#include "files/os.h"
