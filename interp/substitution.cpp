// substitution.cpp - the substitution list.
#include "interp/substitution.h"

void freeSubstitutionList() {}
