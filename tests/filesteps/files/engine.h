#pragma once
#include "files/blocks.h"
