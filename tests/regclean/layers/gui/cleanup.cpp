// A runtime folder that includes the cleanup tool's framework.
#include "regclean/framework/data.h"
