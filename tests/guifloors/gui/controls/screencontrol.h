// A screen control and its native control include each other: the
// controls' floor is left out of the cycle check.
#pragma once
#include "nativecontrol.h"
