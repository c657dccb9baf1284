// exits.h - a planted header: the exit codes of a field editor.
#pragma once

enum : int { PLANT_EXIT_ENTER = 0, PLANT_EXIT_HELP = 100 };
