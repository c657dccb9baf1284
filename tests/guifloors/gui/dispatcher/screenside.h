// The dispatcher beside itself.
#pragma once
#include "fields.h"
