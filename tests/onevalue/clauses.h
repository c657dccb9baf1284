// clauses.h - a planted header: error-exit clauses, one of them named as an
// exit code of exits.h with another value.
#pragma once

enum : int { PLANT_EXIT_SOFLOW = 32, PLANT_EXIT_HELP = 35 };
