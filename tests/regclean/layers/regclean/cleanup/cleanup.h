// The tool builds on the framework and the platform.
#pragma once
#include "regclean/framework/data.h"
#include "regclean/platform/draw.h"
