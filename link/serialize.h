// serialize.h - field serialisers shared by the remote calls and the debugger link.
#pragma once

#include <cstdint>

// Flag word of every serialiser.
enum : int {
    SER_MEASURE_BUFFER = 1,  // lengths of variable items come from the serialised bytes
    SER_MEASURE_VALUE = 2,   // lengths of variable items come from the value in memory
    SER_WRITE = 4,
    SER_READ = 8,
    SER_FREE = 16,
};

// Each primitive copies what the flags ask for and advances the cursor by the
// field's size in every mode, so measuring and writing end at the same offset.
uint8_t** serializeInt16(uint8_t** cursor, int16_t* value, int flags);

// Asserts that a fixed record came out at its declared size.
void checkSerializedLength(const uint8_t* start, const uint8_t* end, int declared);
