// nativecontrol.h - the base of every native control that shows a field in
// GUI mode: placed on character cells, coloured and given its font from the
// field's attribute, its input and its enabled look switched on and off.
//
// A zvSizedArea is a rectangle of cells that its SizerArea turns into
// pixels; a zvControlContainer is a sized area that holds sized areas. The
// main control container holds every native control of every window and
// measures in the character window's cells.
#pragma once

#include <cstdint>
#include <list>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "core/valuetypes.h"
#include "gui/controls/controlhost.h"
#include "screen/fonts.h"

class KeyForwarder;
class ScreenControl;
class wxFont;
class wxWindow;
struct cfld;
struct ufcb;

class zvSizedArea;

// What lays sized areas out.
class SizerArea {
public:
    virtual void addSizedArea(zvSizedArea* area) = 0;
    virtual void removeSizedArea(zvSizedArea* area) = 0;
    // Asserts that the area is not held.
    virtual void checkNotContained(zvSizedArea* area) = 0;
    // The pixels of a cell rectangle: column × cell width, row × cell
    // height, and the cells' extent; widen reaches min(x, 3) pixels further
    // left and 3 further right, so that a bordered control leaves the text
    // of its neighbours' cells alone.
    virtual void pixelRectangle(int32_t column, int32_t row, int32_t width, int32_t height, bool widen,
                                wxPoint* position, wxSize* size, wxRect* rectangle) = 0;
    virtual ~SizerArea() = default;
};

class zvSizedArea {
public:
    // Measured by the container, then added to it.
    zvSizedArea(SizerArea* container, int32_t column, int32_t row, int32_t cellWidth, int32_t cellHeight, bool widen);
    // Takes the area out of its container.
    virtual void detach();
    // The area must have been detached.
    virtual ~zvSizedArea();
    virtual void layout() = 0;

    // Asks the container for the pixels of the cells again.
    void measure();

    bool isContained() const { return contained; }

    int32_t column, row, cellWidth, cellHeight;
    bool widen;
    SizerArea* container;
    wxPoint position;
    wxSize size;
    wxRect rectangle;

private:
    bool contained = false;
};

class zvControlContainer : public zvSizedArea, public SizerArea {
public:
    zvControlContainer(SizerArea* parent, int32_t column, int32_t row, int32_t cellWidth, int32_t cellHeight);
    // Detaches from the parent and deletes itself.
    void detach() override;
    ~zvControlContainer() override;
    // Lays out every area it holds, in the order they came.
    void layout() override;

    void addSizedArea(zvSizedArea* area) override;
    void removeSizedArea(zvSizedArea* area) override;
    void checkNotContained(zvSizedArea* area) override;
    // Children measure in the parent's cells.
    void pixelRectangle(int32_t column, int32_t row, int32_t width, int32_t height, bool widen, wxPoint* position,
                        wxSize* size, wxRect* rectangle) override;
    int32_t areaCount() const { return static_cast<int32_t>(sizedAreaList.size()); }
    const std::list<zvSizedArea*>& areas() const { return sizedAreaList; }

private:
    std::list<zvSizedArea*> sizedAreaList;   // not owned
};

// The container of every native control, measuring in the character
// window's cells; made on first use.
zvControlContainer* mainControlContainer();
// Lays every native control out again for the current cell size.
void layoutNativeControls();
// Lays the native controls out again when the cell size has changed since
// they were last laid out (the main frame was resized).
void layoutNativeControlsForCellSize();

// The key translation of ^LABEL fields, check boxes, radio buttons and
// pictures: 0 ignore the key, 1 not a movement key, 2 end with *code.
int labelKeyCode(int32_t key, int32_t* code);
// The exit that a movement key or a click ends a control's input with in
// every control's translation, or 0 for any other key.
int32_t movementExit(int32_t key);

class zvNativeControl : public zvSizedArea, public ReferencedFontID {
public:
    // A sized area in the main container on the screen control's cells. The
    // concrete class makes its toolkit window afterwards, at the area's
    // rectangle, as a child of the screen window's control parent.
    zvNativeControl(ControlHost* host, ScreenControl* screenControl, bool widen);
    ~zvNativeControl() override;

    // Detaches the area, leaves the screen control without it, moves the
    // focus away from it, then destroys the toolkit window (which deletes
    // the control).
    virtual void destroyNative();
    // The pixels again, the font, then the bounds.
    void layout() override;
    // The screen window's absolute position plus the control's cells.
    virtual void absolutePosition(int32_t* row, int32_t* column, int32_t* width, int32_t* height);
    virtual void cellRectangle(int32_t* row, int32_t* column, int32_t* width, int32_t* height);
    // Kept; shown at once while the enabled look is on screen.
    virtual void setColours(const wxColour& background, const wxColour& foreground);
    // Sets what differs from the toolkit window's colours and repaints when
    // anything did.
    virtual void applyColours(const wxColour& background, const wxColour& foreground);
    // Transparency, colours and font of the attribute (its font merged over
    // the window's font for the control's type).
    virtual void applyAttributes(const Attribute& attribute, const Attribute& windowAttribute);
    virtual void setFont(const wxFont& font);
    virtual void setBounds();
    virtual void setValue(const char* text, int32_t length);
    virtual void setInsertionPoint(int32_t index);
    virtual void setSelection(int32_t from, int32_t to);
    // 0: the key is not the control's.
    virtual int translateKey(ufcb* window, cfld* field, int32_t keyCode, int32_t* result);
    virtual int afterInput(ufcb* window, cfld* field, cfld* nextField, int32_t* keyCode, int32_t* result);
    virtual void cursorCell(RowCol* cell, bool zeroBased);
    // The stored colours, or the palette's disabled pair.
    virtual void showEnabledLook(bool enabled);
    virtual void enableInput(bool enable);
    virtual bool alwaysActive();
    // Where the control's keys and clicks go on: its window's forwarder,
    // or none.
    virtual KeyForwarder* keyForwarder() const;
    virtual void markFieldFull();
    virtual void fkeyChanged();

    wxWindow* asWindow();
    static zvNativeControl* asNativeControl(zvSizedArea* area);
    int controlTypeOf() const;
    int32_t screenNumOf() const;
    int32_t fkeyValue() const;
    void screenWindowAttribute(Attribute* out) const;
    void applyScreenAttribute(const Attribute& attribute);
    // Switches input, then works out the look wanted: true when the field
    // is unprotected and takes input or has a key, or the class is always
    // active. The look wanted.
    bool setInputEnabled(bool enable);
    void applyEnabledLook();
    bool isInputEnabled() const { return inputEnabled; }
    void disableInput() { setInputEnabled(false); }
    void setHandCursor(bool on);
    // The toolkit font for the control's type, flags and the cell size.
    void applyLayoutFont();
    void cornerCells(RowCol* topLeft, RowCol* bottomRight);
    bool containsPosition(int32_t row, int32_t column);
    // A piece of this control's field: width cells of one row at the cell
    // of the screen window, holding the data from offset on.
    ScreenControl* makePieceControl(ControlHost* pieceHost, RowCol firstCell, int32_t width, int32_t dataOffset);
    // Cuts count columns from the first one out of the field: the pieces
    // on either side stay (labels, print text boxes, line drawing); the
    // field and this control are destroyed.
    void cutColumns(int32_t firstColumn, int32_t count);

    // The window the control is made in, or none.
    ControlHost* controlHost() const { return host; }
    ScreenControl* screenControl() const { return control; }
    bool isTransparent() const { return transparent; }
    bool hasHandCursor() const { return handCursor; }
    bool isLookShown() const { return lookShown; }
    bool isLookWanted() const { return lookWanted; }
    const wxColour& storedForeground() const { return enabledForeground; }
    const wxColour& storedBackground() const { return enabledBackground; }

protected:
    // The window's font for the control's type.
    FontFlags windowFont() const;
    // Whether the other control, in the same host, has a row of this one's.
    bool sharesRows(const zvNativeControl& other) const;
    // Whether the other control shares a row with this one and stands in
    // the cells next to its left (or right) edge.
    bool touchesOnLeft(const zvNativeControl& other) const;
    bool touchesOnRight(const zvNativeControl& other) const;

    bool handCursor = false;
    wxColour enabledForeground;
    wxColour enabledBackground;
    // The window the control is made in, or none.
    ControlHost* host;
    ScreenControl* control;
    bool transparent = false;
    bool lookShown = true;
    bool lookWanted = true;
    bool inputEnabled = true;
};
