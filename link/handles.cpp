// handles.cpp - the table of screen-side object handles.
//
// A handle is the slot number + 1 in its low 16 bits and the slot's
// generation in its high 16 bits; releasing an object moves its slot to the
// next generation, so a handle kept after its object went away finds nothing.
#include "link/handles.h"

#include "core/basic.h"
#include "core/zvalloc.h"

struct HandleSlot {
    void* object;
    uint16_t generation;
};

static HandleSlot* slots = nullptr;
static int32_t slotCount = 0;
static const int32_t maxSlots = 0xFFFF;

static int32_t slotOf(void* object)
{
    for (int32_t i = 0; i < slotCount; i++)
        if (slots[i].object == object)
            return i;
    return -1;
}

static uint32_t handleOf(int32_t slot)
{
    return (static_cast<uint32_t>(slots[slot].generation) << 16) | static_cast<uint32_t>(slot + 1);
}

uint32_t screenObjectHandle(void* object)
{
    if (!object)
        return 0;
    int32_t slot = slotOf(object);
    if (slot >= 0)
        return handleOf(slot);
    slot = slotOf(nullptr);
    if (slot < 0) {
        ZV_ASSERT(slotCount < maxSlots);
        int32_t count = minOf(maxOf(slotCount * 2, 16), maxSlots);
        HandleSlot* grown = static_cast<HandleSlot*>(ZV_REALLOC(slots, count * sizeof(HandleSlot)));
        ZV_ASSERT(grown);
        for (int32_t i = slotCount; i < count; i++)
            grown[i] = HandleSlot{nullptr, 0};
        slot = slotCount;
        slots = grown;
        slotCount = count;
    }
    slots[slot].object = object;
    return handleOf(slot);
}

void* screenObjectFromHandle(uint32_t handle)
{
    int32_t slot = static_cast<int32_t>(handle & 0xFFFF) - 1;
    if (slot < 0 || slot >= slotCount || slots[slot].generation != (handle >> 16))
        return nullptr;
    return slots[slot].object;
}

void releaseScreenObjectHandle(void* object)
{
    int32_t slot = object ? slotOf(object) : -1;
    if (slot < 0)
        return;
    slots[slot].object = nullptr;
    slots[slot].generation++;
}

void freeScreenObjectHandles()
{
    ZV_FREE(slots);
    slots = nullptr;
    slotCount = 0;
}
