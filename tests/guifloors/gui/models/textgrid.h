// A model of the bottom floor that reaches the toolkit floor above it.
#pragma once
#include "core/basic.h"
#include "gui/toolkit/wxtext.h"
#include "keyqueue.h"
