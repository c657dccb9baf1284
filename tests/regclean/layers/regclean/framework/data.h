// The framework includes itself only.
#pragma once
