// The framework reaching up into the tool it hosts.
#include "regclean/framework/data.h"
#include "regclean/cleanup/cleanup.h"
