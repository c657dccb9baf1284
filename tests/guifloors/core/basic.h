// A core header of the small tree.
#pragma once
