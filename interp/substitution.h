// substitution.h - the substitution list ([NAME] values) and StringMap.
#pragma once

void freeSubstitutionList();
