// A core header that includes nothing from another folder.
#pragma once
