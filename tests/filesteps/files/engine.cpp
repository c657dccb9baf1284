#include "files/records.h"
#include "files/engine.h"
