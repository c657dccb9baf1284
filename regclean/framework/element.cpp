// element.cpp - elements, element lists and the element pool.
#include "regclean/framework/element.h"

#include <cstdlib>
#include <cstring>

#include "regclean/framework/zafstring.h"

// Keeps elements in lists whose links live in the elements themselves, and runs a pool that moves
// a fixed set of elements between a used and a free list. Insertions end in the two-argument Add;
// removals go through Subtract, which first asks Holds whether the element belongs to the list.
// With one pair of links per element, an element must leave one list before it enters another.
const ZafClassID ZafElement::classID = 0;
const char* const ZafElement::className = "ZafElement";

ZafElement::ZafElement() = default;

ZafElement::ZafElement(const ZafElement& source) : numberID(source.numberID)
{
    SetStringID(source.stringID);
}

ZafElement::~ZafElement()
{
    free(stringID);
}

ZafElement* ZafElement::GetObject(const char* id)
{
    return zafStrCmp(stringID, id) == 0 ? this : nullptr;
}

ZafElement* ZafElement::GetObject(ZafNumberID id)
{
    return numberID == id ? this : nullptr;
}

bool ZafElement::IsA(const char* name) const
{
    return name && strcmp(name, className) == 0;
}

const char* ZafElement::SetStringID(const char* id)
{
    // The copy is made before the old string is freed, so id may point into the current string ID.
    char* copy = zafStrDup(id);
    free(stringID);
    stringID = copy;
    return stringID;
}

int ZafElement::ListIndex() const
{
    int index = 0;
    for (const ZafElement* e = previous; e; e = e->previous)
        index++;
    return index;
}

ZafElement* ClassCast(ZafElement* object, ZafClassID classID)
{
    return object && object->IsA(classID) ? object : nullptr;
}

void ZafElementList::Destroy()
{
    for (ZafElement* e = first; e;) {
        // Read before the delete, since the link lies in the element itself.
        ZafElement* following = e->next;
        delete e;
        e = following;
    }
    Detach();
}

ZafElement* ZafElementList::Add(ZafElement* element)
{
    if (!compareFunction || !first)
        return Add(element, nullptr);
    if (compareFunction(last, element) <= 0)
        return Add(element, nullptr);
    if (compareFunction(first, element) >= 0)
        return Add(element, first);
    // Walk back to the first element that orders with or before it; equal
    // elements keep their order of arrival.
    ZafElement* e = last->previous;
    // last is already known to order after the element. With 10, 20, 30 and a new 25, the walk
    // starts at 20, stops there, and 25 goes in before 30.
    while (e && compareFunction(e, element) > 0)
        e = e->previous;
    return Add(element, e ? e->next : first);
}

// The element must be in no list, as its links are overwritten; position must be in this list.
ZafElement* ZafElementList::Add(ZafElement* element, ZafElement* position)
{
    if (!element)
        return nullptr;
    if (!first) {
        element->previous = element->next = nullptr;
        first = last = element;
    } else if (!position) {
        element->previous = last;
        element->next = nullptr;
        last->next = element;
        last = element;
    } else {
        element->previous = position->previous;
        element->next = position;
        if (position->previous)
            position->previous->next = element;
        else
            first = element;
        position->previous = element;
    }
    count++;
    return element;
}

ZafElement* ZafElementList::Subtract(ZafElement* element)
{
    if (!element)
        return nullptr;
    if (!Holds(element))
        return element;
    ZafElement* following = element->next;
    if (element->previous)
        element->previous->next = element->next;
    else
        first = element->next;
    if (element->next)
        element->next->previous = element->previous;
    else
        last = element->previous;
    if (current == element)
        current = nullptr;
    count--;
    element->previous = element->next = nullptr;
    return following;
}

// Membership by the head of the element's own chain.
bool ZafElementList::Holds(const ZafElement* element) const
{
    const ZafElement* head = element;
    while (head->previous)
        head = head->previous;
    // An element in no list is its own head and matches no list's first.
    return head == first && first;
}

int ZafElementList::Index(const ZafElement* element) const
{
    int index = 0;
    for (const ZafElement* e = first; e; e = e->next, index++)
        if (e == element)
            return index;
    return -1;
}

void ZafElementList::Sort()
{
    if (!first || !compareFunction)
        return;
    ZafElement* e = first;
    // current is left alone, as the same elements come back through the ordered Add.
    first = last = nullptr;
    count = 0;
    while (e) {
        ZafElement* following = e->next;
        e->previous = e->next = nullptr;
        Add(e);
        e = following;
    }
}

ZafElementPool::~ZafElementPool()
{
    // The derived class's array owns the elements: neither list deletes them.
    Detach();
    // Detach clears the list's pointers and touches no element: the derived destructor has already
    // run and may have freed the array.
    freeList.Detach();
}

ZafElement* ZafElementPool::Add(ZafElement* position)
{
    ZafElement* element = freeList.First();
    if (!element)
        return nullptr;
    // Must precede the insertion, which overwrites the links both lists share and would cut off
    // the rest of the free list.
    freeList.Subtract(element);
    return ZafElementList::Add(element, position);
}

ZafElement* ZafElementPool::Subtract(ZafElement* element)
{
    // An element of the free list (or of no list) stays where it is.
    if (!element || !Holds(element))
        return nullptr;
    ZafElement* following = ZafElementList::Subtract(element);
    // Goes to the tail while Add takes the head, so a returned element is reused after those
    // already free.
    freeList.Add(element, nullptr);
    return following;
}
