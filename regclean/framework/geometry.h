// geometry.h - the geometry manager: a support object of a window that
// holds constraints and, each time the window's size changes, lets every
// constraint move or stretch its object; the attachment, which ties one side
// of an object to the same side of the window's interior (or of a reference
// object) at a fixed distance.
#pragma once

#include "regclean/framework/display.h"
#include "regclean/framework/windowobject.h"

class ZafGeometryManager;
class ZafWindow;

// State: manager is null while the constraint is in no manager's list;
// object is null when it was not given and registering has not found it by
// objectNumber (-1: none).
class ZafConstraint : public ZafElement {
public:
    explicit ZafConstraint(ZafWindowObject* object);
    ZAF_CLASS_IDENTITY;

    virtual int HandleEvent(const ZafEvent& event);
    // Records the object's number ID; a plain constraint yields no copy.
    virtual ZafConstraint* Duplicate();

    ZafWindowObject* Object() const { return object; }
    ZafNumberID ObjectNumber() const { return objectNumber; }
    ZafGeometryManager* Manager() const { return manager; }

protected:
    friend class ZafGeometryManager;
    ZafWindowObject* object;
    ZafNumberID objectNumber = -1;
    ZafGeometryManager* manager = nullptr;

    // Numbers and names the constraint and finds its object.
    int Register();
    ZafWindowObject* FindByNumber(ZafNumberID number) const;
};

// Sides of an attachment.
enum : int32_t { ZAF_ATTACH_LEFT = 0, ZAF_ATTACH_TOP = 1, ZAF_ATTACH_RIGHT = 2, ZAF_ATTACH_BOTTOM = 3 };

// With stretch the opposite side of the object stays where it is; with
// opposite the reference rectangle's sides are exchanged.
class ZafAttachment : public ZafConstraint {
public:
    ZafAttachment(ZafWindowObject* object, int side);
    ZAF_CLASS_IDENTITY;

    int HandleEvent(const ZafEvent& event) override;
    ZafConstraint* Duplicate() override;

    int32_t SetOffset(int32_t value) { return offset = value; }
    bool SetStretch(bool flag) { return stretch = flag; }
    bool SetOpposite(bool flag) { return opposite = flag; }
    ZafWindowObject* SetReference(ZafWindowObject* object) { return reference = object; }
    int32_t Offset() const { return offset; }
    int32_t Side() const { return side; }
    bool Stretch() const { return stretch; }
    bool Opposite() const { return opposite; }
    ZafWindowObject* Reference() const { return reference; }
    ZafNumberID ReferenceNumber() const { return referenceNumber; }

private:
    ZafWindowObject* reference = nullptr;
    ZafNumberID referenceNumber = -1;
    int32_t offset = -1;
    int32_t side;
    bool stretch = false;
    bool opposite = false;

    // The offset in pixels for the object's coordinate kind.
    int PixelOffset() const;
    int Attach();
};

// Inert as a window object: no window, no picture, never focused; it owns
// its constraints, which stay in the order they were added.
class ZafGeometryManager : public ZafInertAnswers<ZafWindowObject> {
public:
    static const ZafNumberID numberID = -9;

    ZafGeometryManager();
    ZafGeometryManager(const ZafGeometryManager& source);
    ~ZafGeometryManager() override = default;

    ZAF_CLASS_IDENTITY;
    ZafWindowObject* Duplicate() override { return new ZafGeometryManager(*this); }
    int HandleEvent(const ZafEvent& event) override;

    bool SetDisabled(bool) override { return disabled = true; }
    bool SetFocus(bool) override { return focus = false; }
    bool SetFocusBlocked(bool) override { return focusBlocked = true; }
    bool SetNativeDraw(bool) override { return nativeDraw = false; }
    int SetPlacement(int) override { return placement = 2; }
    bool SetVisible(bool) override { return visible = false; }
    int SetCoordinateKind(int) override { return coordinateKind = ZAF_PIXEL; }
    int SetFont(int) override { return 255; }
    int SetTextColor(int, int) override { return 254; }
    int SetBackgroundColor(int, int) override { return 254; }

    // The constraint unchanged when it already has a manager; else it is
    // inserted before position (appended for null) and this becomes its manager.
    ZafConstraint* Add(ZafConstraint* constraint, ZafConstraint* position = nullptr);
    ZafConstraint* Subtract(ZafConstraint* constraint);
    ZafConstraint* First() const { return static_cast<ZafConstraint*>(constraints.First()); }
    int Count() const { return constraints.Count(); }

private:
    ZafElementList constraints;
};

// The window's support object of number ID -9 that is a geometry manager.
ZafGeometryManager* GeometryManager(ZafWindow* window);
