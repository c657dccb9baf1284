// A screen window: no other module of its floor in its header.
#pragma once
#include "gui/toolkit/wxtext.h"
