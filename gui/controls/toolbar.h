// toolbar.h - the tool bar of a field: the program fills it with one PRINT
// of four parallel arrays (per tool a picture, a label, a help text and the
// status letters of a menu item), and the control rebuilds the toolkit's
// tool bar from that table, its pictures sized from the character cell's
// height, the tools laid out as flat buttons with text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>
#include <wx/gdicmn.h>
#include <wx/windowid.h>

#include "gui/toolkit/baseframe.h"
#include "gui/models/menustatus.h"
#include "gui/controls/multidata.h"

class PictureSpec;
class wxBitmap;
class wxCommandEvent;
class wxToolBar;

// One tool: the status letters of its base, then what the arrays gave it.
// The label "-" makes the tool a separator.
class ToolInfo : public MenuStatusBase {
public:
    // Takes a fresh id from the toolkit's automatic ids, held until neither
    // the tool nor a toolkit tool of that id is left.
    ToolInfo();
    ~ToolInfo() override;
    ToolInfo(const ToolInfo&) = delete;
    ToolInfo& operator=(const ToolInfo&) = delete;

    void setLabel(const char* text);
    void setHelpText(const char* text);
    bool isSeparator() const;

    PictureSpec* picture = nullptr;   // owned; none when it could not be loaded
    char* label = nullptr;            // owned
    char* helpText = nullptr;         // owned
    int32_t toolId;

private:
    wxWindowIDRef toolIdInUse;
};

class zvNativeToolBar : public zvNativeMultiDataControl, public BaseWindow {
public:
    zvNativeToolBar(ControlHost* host, ScreenControl* screenControl);
    ~zvNativeToolBar() override;

    // The panel on its cells; a new cell height that changes the tool size
    // rebuilds the bar.
    void setBounds() override;

    // count values make count / 4 tools (871 when count is no multiple of
    // 4, the old tools then staying); value j goes to tool j / 4 as its
    // picture, label, help text or status letters by j mod 4.
    int beginValues(ufcb* unit, cfld* field, int32_t count, int32_t leading, int32_t trailing) override;
    int putValue(ufcb* unit, cfld* field, int32_t index, StackedDataInfo* value, int32_t leading,
                 int32_t trailing) override;
    int endValues(ufcb* unit, cfld* field, int32_t count, int32_t leading, int32_t trailing) override;
    // The field's attribute on the control, then the four arrays.
    int printLeadingAttribute(ufcb* unit, cfld* field) override;
    // The tool bar takes no input through fields.
    int prepareInput(ufcb* unit, cfld* field) override;
    int inputLeadingAttribute(ufcb* unit, cfld* field) override;

    // The tool pictures' side from the character cell height h:
    // max(h × 3 / 2 − 5, 5). True when the tool size changed.
    bool computeToolSize();
    // A new toolkit tool bar in place of the old one, holding the tools.
    void rebuild();
    // The bitmap a tool's picture shows at the tool size.
    static wxBitmap toolBitmap(const PictureSpec* picture, const wxSize& size);

    wxToolBar* toolkitToolBar() const { return toolBar; }
    int32_t toolCount() const { return static_cast<int32_t>(tools.size()); }
    const ToolInfo& tool(int32_t index) const { return *tools[static_cast<size_t>(index)]; }
    wxSize toolSize() const { return toolPictureSize; }

private:
    // A click on a tool: a check tool keeps its new state; a tool whose
    // status sends a key puts it into the key queue, as a menu item does.
    void onToolClicked(wxCommandEvent& event);

    wxToolBar* toolBar = nullptr;
    std::vector<std::unique_ptr<ToolInfo>> tools;
    wxSize toolPictureSize{0, 0};
};
