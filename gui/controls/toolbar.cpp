// toolbar.cpp - the tool bar of a field and its tools.
#include "gui/controls/toolbar.h"

#include <algorithm>
#include <cstring>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/toolbar.h>

#include "core/basic.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "gui/controls/controlhost.h"
#include "gui/models/fieldspec.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/screencontrol.h"
#include "gui/toolkit/wxtext.h"
#include "screen/palette.h"
#include "screen/pictures.h"

// ---- a tool ----------------------------------------------------------------------------------

// The toolkit has a limited stock of automatic ids and every PRINT of the
// tool bar makes new tools: the id goes back when its last user is gone.
ToolInfo::ToolInfo() : toolId(wxWindow::NewControlId()), toolIdInUse(toolId) {}

ToolInfo::~ToolInfo()
{
    ZV_DELETE(picture);
    ZV_FREE(label);
    ZV_FREE(helpText);
}

void ToolInfo::setLabel(const char* text)
{
    ZV_FREE(label);
    label = ZV_STRDUP(text);
}

void ToolInfo::setHelpText(const char* text)
{
    ZV_FREE(helpText);
    helpText = ZV_STRDUP(text);
}

bool ToolInfo::isSeparator() const
{
    return label && strcmp(label, "-") == 0;
}

// ---- the tool bar ------------------------------------------------------------------------------

namespace {

// The values of one tool, in the order the arrays give them.
enum { TOOL_PICTURE, TOOL_LABEL, TOOL_HELP, TOOL_STATUS, TOOL_VALUES };

wxItemKind toolKind(const ToolInfo& tool)
{
    return tool.radioGroup ? wxITEM_RADIO : tool.checkable ? wxITEM_CHECK : wxITEM_NORMAL;
}

// A picture kept at its own size, centred on a tool-sized image whose mask
// colour is a colour the picture does not use (or its own mask colour).
wxImage centredImage(const wxImage& image, const wxSize& size)
{
    unsigned char r = 0, g = 0, b = 0;
    if (image.HasMask()) {
        r = image.GetMaskRed();
        g = image.GetMaskGreen();
        b = image.GetMaskBlue();
    } else {
        image.FindFirstUnusedColour(&r, &g, &b);
    }
    wxImage result(size.x, size.y, false);
    result.SetRGB(wxRect(size), r, g, b);
    const int width = std::min(image.GetWidth(), size.x), height = std::min(image.GetHeight(), size.y);
    result.Paste(image.GetSubImage(wxRect(0, 0, width, height)), (size.x - width) / 2, (size.y - height) / 2);
    result.SetMaskColour(r, g, b);
    return result;
}

}  // namespace

zvNativeToolBar::zvNativeToolBar(ControlHost* host, ScreenControl* screenControl)
    : zvNativeMultiDataControl(host, screenControl, false),
      BaseWindow(host->controlParent(), wxID_ANY, position, size, 0, "panel")
{
    computeToolSize();
    layout();
}

zvNativeToolBar::~zvNativeToolBar() = default;

wxBitmap zvNativeToolBar::toolBitmap(const PictureSpec* picture, const wxSize& size)
{
    if (!picture || !picture->picture || !picture->picture->image || size.x <= 0 || size.y <= 0)
        return wxNullBitmap;
    if (!picture->noResize)
        return wxBitmap(picture->makeImage(size));
    return wxBitmap(centredImage(*picture->picture->image, size));
}

bool zvNativeToolBar::computeToolSize()
{
    const int32_t h = characterCellHeight();
    const int32_t side = maxOf(h * 3 / 2 - 5, 5);
    if (toolPictureSize == wxSize(side, side))
        return false;
    toolPictureSize = wxSize(side, side);
    return true;
}

void zvNativeToolBar::setBounds()
{
    zvNativeMultiDataControl::setBounds();
    if (computeToolSize())
        rebuild();
    else if (toolBar)
        toolBar->SetSize(GetClientSize());
}

void zvNativeToolBar::rebuild()
{
    if (toolBar)
        toolBar->Destroy();
    // The bar fills the panel that stands on the control's cells. The
    // toolkit's flat tools are its only kind of button (it has no 3-D one).
    toolBar = new wxToolBar(this, wxID_ANY, wxPoint(0, 0), GetClientSize(),
                            wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxTB_NODIVIDER | wxBORDER_SIMPLE, "toolbar");
    toolBar->SetBackgroundColour(backgroundColour(control->normalAttribute));
    toolBar->SetToolBitmapSize(toolPictureSize);
    for (const auto& tool : tools) {
        if (tool->isSeparator()) {
            toolBar->AddSeparator();
            continue;
        }
        const wxString help = bytesToWx(tool->helpText ? tool->helpText : "");
        toolBar->AddTool(tool->toolId, bytesToWx(tool->label ? tool->label : ""),
                         toolBitmap(tool->picture, toolPictureSize), wxNullBitmap, toolKind(*tool), help, help);
        if (toolKind(*tool) != wxITEM_NORMAL)
            toolBar->ToggleTool(tool->toolId, tool->checked != 0);
    }
    toolBar->Realize();
    toolBar->Bind(wxEVT_TOOL, &zvNativeToolBar::onToolClicked, this);
}

void zvNativeToolBar::onToolClicked(wxCommandEvent& event)
{
    for (const auto& tool : tools) {
        if (tool->toolId != event.GetId() || tool->isSeparator())
            continue;
        // A radio tool pressed releases the others of its group.
        for (const auto& other : tools)
            if (!other->isSeparator() && toolKind(*other) != wxITEM_NORMAL)
                other->checked = toolBar->GetToolState(other->toolId) ? 1 : 0;
        if (tool->sendsKey)
            pushKey(tool->sentKey(), nullptr);
        return;
    }
    event.Skip();
}

int zvNativeToolBar::beginValues(ufcb*, cfld*, int32_t count, int32_t, int32_t)
{
    if (count % TOOL_VALUES != 0)
        return ERR_GRID_VALUE_COUNT;
    tools.clear();
    for (int32_t i = 0; i < count / TOOL_VALUES; i++)
        tools.push_back(std::make_unique<ToolInfo>());
    return 0;
}

int zvNativeToolBar::putValue(ufcb*, cfld*, int32_t index, StackedDataInfo* value, int32_t, int32_t)
{
    ToolInfo& tool = *tools[static_cast<size_t>(index / TOOL_VALUES)];
    const char* text = value->text();
    switch (index % TOOL_VALUES) {
    case TOOL_PICTURE:
        ZV_DELETE(tool.picture);
        tool.picture = loadPicture(text, false);
        break;
    case TOOL_LABEL:
        tool.setLabel(text);
        break;
    case TOOL_HELP:
        tool.setHelpText(text);
        break;
    default:
        tool.parseStatus(text, static_cast<int32_t>(strlen(text)));
        break;
    }
    return 0;
}

int zvNativeToolBar::endValues(ufcb*, cfld*, int32_t, int32_t, int32_t)
{
    rebuild();
    return 0;
}

int zvNativeToolBar::printLeadingAttribute(ufcb* unit, cfld* field)
{
    applyScreenAttribute(field->attribute);
    return transferStackedData(unit, field, 0, 0);
}

int zvNativeToolBar::prepareInput(ufcb*, cfld*)
{
    return 0;
}

int zvNativeToolBar::inputLeadingAttribute(ufcb*, cfld*)
{
    return 0;
}
