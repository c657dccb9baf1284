#include "files/engine.h"
