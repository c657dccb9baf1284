// The process entry sees every floor below it.
#include "regclean/cleanup/cleanup.h"
#include "regclean/framework/data.h"
