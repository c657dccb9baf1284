// geometry.cpp - the geometry manager and its attachments: on every size
// change of their window the constraints run in the order they were added,
// each seeing the regions the earlier ones have set.
#include "regclean/framework/geometry.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "regclean/framework/display.h"
#include "regclean/framework/window.h"

// Places the objects of a window relative to its interior or to one another. The manager passes
// two events down its list: on a register event a constraint turns stored number IDs into object
// pointers, and on a parent-sized event an attachment computes a new region and sets it on its
// object. Registering has to come first, because an attachment without an object answers an error
// and moves nothing. Duplicates carry numbers instead of pointers, so they need registering in
// their new window.
ZAF_CLASS(ZafConstraint, 1019, ZafElement)
ZAF_CLASS(ZafAttachment, 1020, ZafConstraint)
ZAF_CLASS(ZafGeometryManager, 2003, ZafWindowObject)

// ---- constraints ----

ZafConstraint::ZafConstraint(ZafWindowObject* object) : object(object) {}

// The number is stored in the source itself, where ZafAttachment::Duplicate picks it up; the null
// answer makes the manager's copy constructor skip a plain constraint.
ZafConstraint* ZafConstraint::Duplicate()
{
    if (object)
        objectNumber = object->NumericID();
    return nullptr;
}

ZafWindowObject* ZafConstraint::FindByNumber(ZafNumberID number) const
{
    ZafWindowObject* window = manager ? manager->Parent() : nullptr;
    return window ? window->FindObject(number) : nullptr;
}

int ZafConstraint::Register()
{
    // The root window's own number serves as the counter: with the root at 100, the constraint
    // becomes 100 and the root 101, ready for the next one. A constraint with a nonzero number
    // keeps it.
    if (NumericID() == 0 && manager && manager->Parent()) {
        ZafWindowObject* root = manager->Parent()->RootWindow();
        ZafNumberID number = root->NumericID();
        SetNumericID(number);
        root->SetNumericID(static_cast<ZafNumberID>(number + 1));
        if (!StringID()) {
            char name[32];
            snprintf(name, sizeof name, "CONSTRAINT_%d", number);
            SetStringID(name);
        }
    }
    // An object given directly wins over the number, and negative numbers are not looked up.
    if (!object && objectNumber >= 0)
        object = FindByNumber(objectNumber);
    return ZAF_EVENT_REGISTER;
}

int ZafConstraint::HandleEvent(const ZafEvent& event)
{
    return event.type == ZAF_EVENT_REGISTER ? Register() : ZAF_EVENT_ERROR;
}

// ---- attachments ----

ZafAttachment::ZafAttachment(ZafWindowObject* object, int side) : ZafConstraint(object), side(side) {}

ZafConstraint* ZafAttachment::Duplicate()
{
    ZafConstraint::Duplicate();
    if (reference)
        referenceNumber = reference->NumericID();
    // The copy gets no object and no reference, since those pointers lead into the source's
    // window; registering finds the counterparts by number. Its manager is null too, without which
    // Add would leave it out.
    ZafAttachment* copy = new ZafAttachment(nullptr, side);
    copy->objectNumber = objectNumber;
    copy->referenceNumber = referenceNumber;
    copy->offset = offset;
    copy->stretch = stretch;
    copy->opposite = opposite;
    return copy;
}

// Relies on Attach having checked object and display. In cells, an offset of 2 with a cell width
// of 8 gives 16 pixels for a left or right side; top and bottom use the cell height.
int ZafAttachment::PixelOffset() const
{
    ZafDisplay* d = ZafWindowObject::display;
    bool horizontal = side == ZAF_ATTACH_LEFT || side == ZAF_ATTACH_RIGHT;
    int cell = horizontal ? d->CellWidth() : d->CellHeight();
    switch (object->CoordinateKind()) {
    case ZAF_CELL:
        return offset * cell;
    case ZAF_MINICELL: {
        // Signed division: an offset below zero stays below zero.
        long long numerator = horizontal ? d->MiniNumeratorX() : d->MiniNumeratorY();
        long long denominator = horizontal ? d->MiniDenominatorX() : d->MiniDenominatorY();
        // Multiplying before dividing keeps the precision: offset -3 at 1/10 of a 20-pixel cell is
        // -60 / 10 = -6. A zero denominator gives no offset.
        return denominator ? static_cast<int>(offset * numerator * cell / denominator) : 0;
    }
    default:
        return offset;
    }
}

int ZafAttachment::Attach()
{
    if (!object || !ZafWindowObject::display)
        return ZAF_EVENT_ERROR;
    ZafRegion r = object->Region();
    int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    ZafRegion s;
    if (reference) {
        s = reference->Region();
    } else if (ZafWindowObject* parent = object->Parent()) {
        ZafRegion inside = parent->InteriorRegion(object);
        // The interior is shifted to start at 0,0 and keeps its inclusive edges: 4 to 203 becomes
        // 0 to 199.
        s = ZafRegion{0, 0, inside.right - inside.left, inside.bottom - inside.top, ZAF_PIXEL};
    } else {
        s = ZafRegion{0, 0, systemMetric(SM_CXSCREEN) - 1, systemMetric(SM_CYSCREEN) - 1, ZAF_PIXEL};
    }
    // After the exchange a left attachment measures from the right edge: with a reference from 10
    // to 59 and offset 5, the object starts at 64, beside it.
    if (opposite) {
        std::swap(s.left, s.right);
        std::swap(s.top, s.bottom);
    }
    int d = PixelOffset();
    ZafRegion n = r;
    // Without the exchange, positive offsets point inward. In 0 to 199, a right attachment with
    // offset 10 puts a 50-wide object at 140 to 189; with stretch only its right edge moves.
    switch (side) {
    case ZAF_ATTACH_LEFT:
        n.left = s.left + d;
        if (!stretch)
            n.right = n.left + w - 1;
        break;
    case ZAF_ATTACH_TOP:
        n.top = s.top + d;
        if (!stretch)
            n.bottom = n.top + h - 1;
        break;
    case ZAF_ATTACH_RIGHT:
        n.right = s.right - d;
        if (!stretch)
            n.left = n.right - w + 1;
        break;
    case ZAF_ATTACH_BOTTOM:
        n.bottom = s.bottom - d;
        if (!stretch)
            n.top = n.bottom - h + 1;
        break;
    }
    // Later constraints build on this region. For a 50-wide object in 0 to 199, left at offset 5
    // gives 5 to 54, and a following right attachment with stretch and offset 5 widens that to 5
    // to 194.
    object->SetRegion(n);
    return ZAF_EVENT_PARENT_SIZED;
}

int ZafAttachment::HandleEvent(const ZafEvent& event)
{
    switch (event.type) {
    case ZAF_EVENT_REGISTER:
        ZafConstraint::Register();
        if (!reference && referenceNumber >= 0)
            reference = FindByNumber(referenceNumber);
        return ZAF_EVENT_REGISTER;
    case ZAF_EVENT_PARENT_SIZED:
        return Attach();
    }
    return ZAF_EVENT_ERROR;
}

// ---- the manager ----

ZafGeometryManager::ZafGeometryManager() : ZafInertAnswers(0, 0, 0, 0)
{
    decoration = true;
    disabled = true;
    ownWindow = false;
    placement = 2;
    SetNumericID(numberID);
    SetStringID("ZAF_NUMID_GEOMETRY");
}

ZafGeometryManager::ZafGeometryManager(const ZafGeometryManager& source) : ZafInertAnswers(source)
{
    for (ZafElement* e = source.constraints.First(); e; e = e->Next())
        if (ZafConstraint* copy = static_cast<ZafConstraint*>(e)->Duplicate())
            Add(copy);
}

ZafConstraint* ZafGeometryManager::Add(ZafConstraint* constraint, ZafConstraint* position)
{
    if (!constraint || constraint->manager)
        return constraint;
    constraints.Add(constraint, position);
    constraint->manager = this;
    return constraint;
}

ZafConstraint* ZafGeometryManager::Subtract(ZafConstraint* constraint)
{
    if (!constraint)
        return nullptr;
    constraints.Subtract(constraint);
    constraint->manager = nullptr;
    return constraint;
}

int ZafGeometryManager::HandleEvent(const ZafEvent& event)
{
    switch (event.type) {
    case ZAF_EVENT_ADD_OBJECT:
    case ZAF_EVENT_SUBTRACT_OBJECT: {
        // The event carries the constraint in its object slot.
        ZafElement* element = reinterpret_cast<ZafElement*>(event.object);
        if (ZafConstraint* c = static_cast<ZafConstraint*>(ClassCast(element, ZafConstraint::classID)))
            event.type == ZAF_EVENT_ADD_OBJECT ? Add(c) : Subtract(c);
        return event.type;
    }
    case ZAF_EVENT_PARENT_SIZED:
        zafRegion = ZafRegion{-1, -1, -1, -1, ZAF_PIXEL};
        for (ZafElement* e = constraints.First(); e; e = e->Next())
            static_cast<ZafConstraint*>(e)->HandleEvent(event);
        return event.type;
    case ZAF_EVENT_CREATE:
        // The constraints must have looked up their objects before the parent handles its size
        // event.
        HandleEvent(ZafEvent(ZAF_EVENT_REGISTER));
        if (parent)
            parent->HandleEvent(ZafEvent(ZAF_EVENT_SIZED));
        return event.type;
    case ZAF_EVENT_REGISTER: {
        int answer = ZafWindowObject::HandleEvent(event);
        for (ZafElement* e = constraints.First(); e; e = e->Next())
            static_cast<ZafConstraint*>(e)->HandleEvent(event);
        return answer;
    }
    }
    return ZAF_EVENT_UNKNOWN;
}

ZafGeometryManager* GeometryManager(ZafWindow* window)
{
    ZafWindowObject* support = window ? window->FindDecoration(ZafGeometryManager::numberID) : nullptr;
    // The number alone does not prove the type, so the class is checked before the static cast.
    return static_cast<ZafGeometryManager*>(ClassCast(support, ZafGeometryManager::classID));
}
