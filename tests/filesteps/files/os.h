// os.h
#pragma once
