// statusbar.h - the screen side's status line: its copy of the settings
// record, the frames' status bars that show it, and the 80-column line of
// the character screen.
#pragma once

#include <cstdint>
#include <wx/statusbr.h>

#include "link/statusline.h"

class BaseFrame;
class wxStaticText;

// The screen side's copy of the record.
extern StatusLineSettings Clientstatusline;

// STATUSLINESETTINGS: takes the whole record; a changed mode, or mode 0,
// shows as the eight fields or as the message alone (the last slot's text);
// then the eight fields are drawn.
void applyStatusConfig(const StatusLineSettings* record);
// STATUSLINEFIELD: one field's attribute and text, then drawn.
void showStatusField(int slot, const Attribute* attribute, const char* text);
// Fields 0 and 7 on this side only (the field editor's input state and cursor).
void showStatusMode(const Attribute* attribute, const char* text);
void showStatusField7(const Attribute* attribute, const char* text);
void redrawStatusField(int slot);
// Draws a slot on every frame's status bar.
void setStatusBarText(int slot, const Attribute& attribute, const char* text);
// The frames' mode: 0 no status bar, 1 eight fields, 2 one field with text 9.
void setStatusLineMode(int mode);
int statusLineMode();
// The message alone in the screen's colours (SCREEN_STATUS_MESSAGE): one
// field of the text, or no status bar for an empty one.
void showStatusMessage(const char* text);
// The character screen's status line (80 bytes, blank-filled) from the record.
void formatStatusLine(char* buffer);
void freeStatusTexts();
// What a slot shows: " " and the text last drawn; empty when never drawn.
wxString statusBarText(int slot);

class StatusBarControl;

// The status bar of one frame, following the frames' mode (or always
// eight fields).
class StatusLine {
public:
    StatusLine(BaseFrame* frame, bool alwaysEightFields);
    ~StatusLine();
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    void applyMode();
    void refreshField(int slot);
    StatusBarControl* bar() const { return statusBar; }

private:
    void ensureStatusBar(bool multi);
    void removeStatusBar();

    BaseFrame* frame;
    StatusBarControl* statusBar = nullptr;
    bool alwaysEightFields;
};

class StatusBarControl : public wxStatusBar {
public:
    StatusBarControl(wxWindow* parent, bool multi);
    void setMultiField(bool multi);
    bool isMultiField() const { return multiField; }
    void setFieldText(int slot, const Attribute& attribute, const wxString& text);
    // The pane that shows the slot: one of eight, or the single pane.
    wxStaticText* pane(int slot) const;

private:
    void createPanes();
    void destroyPanes();
    void computeFieldWidths();
    void placePanes();
    void setFieldCount(int n);
    void onSize(wxSizeEvent& event);
    wxRect fieldBounds(int i) const;
    void showPaneText(wxStaticText* pane, const wxString& text, const wxRect& field);

    bool multiField;
    // The error field shows more than its number and takes the rest of
    // the bar.
    bool errorStretched = false;
    int32_t fieldCount = 0;
    wxStaticText* panes[8] = {};
    wxStaticText* singlePane = nullptr;
    // The texts the panes are to show, whether or not their fields have
    // room for them.
    wxString paneTexts[8];
    wxString singleText;
    Attribute own;
    wxDECLARE_EVENT_TABLE();
};
