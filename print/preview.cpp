// preview.cpp - the print preview: a native job's pages shown in the
// toolkit's preview frame, with page buttons, a zoom box, Print Current
// Page, Select Printer and a search field with Find (F3 and Shift+F3),
// while the program waits.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>

#include "core/common.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/qkname.h"
#include "gui/windows/keyboard.h"
#include "gui/windows/mainframe.h"
#include "gui/toolkit/controlstyle.h"
#include "gui/toolkit/messagebox.h"
#include "gui/toolkit/windowsettings.h"
#include "gui/toolkit/wxtext.h"
#include "print/nwprinting.h"

namespace {

enum : int {
    ID_PREVIEW_CLOSE_CTRL_A = 6005,
    ID_PREVIEW_ESCAPE = 6006,
    ID_PREVIEW_FIND_NEXT = 6007,
    ID_PREVIEW_FIND_PREVIOUS = 6008,
    ID_PREVIEW_ZOOM = 6009,
    ID_PREVIEW_PRINT_PAGE = 6010,
    ID_PREVIEW_SELECT_PRINTER = 6011,
    ID_PREVIEW_FIND = 6012,
    ID_PREVIEW_SEARCH = 6013,
};

// The process's preview settings: the zoom lasts across runs, the frame's
// place for this process only.
struct PreviewSettings {
    bool loaded = false;
    int zoom = 150;
    bool maximized = true;
    wxPoint position = wxDefaultPosition;
    wxSize size = wxDefaultSize;
};
PreviewSettings previewSettings;

int clampZoom(int zoom)
{
    return std::clamp(zoom, 10, 600);
}

void loadPreviewSettings()
{
    if (previewSettings.loaded)
        return;
    int32_t zoom = 150;
    persistPreviewZoom(true, &zoom);
    previewSettings.zoom = clampZoom(zoom);
    previewSettings.loaded = true;
}

// The least height of the page below the preview's tool bar.
const int LEAST_PAGE_HEIGHT = 100;

// The resolution a preview lays its pages out at: the printed page's.
const float PREVIEW_LAYOUT_PPI = 720;

// The job's pages for the toolkit's printing and preview: every page, or
// one. Pages are drawn in the printer's pixels; the preview scales them.
class NWPrintingPrintout : public wxPrintout {
public:
    NWPrintingPrintout(NWPrinting* job, int singlePage)
        : wxPrintout(bytesToWx(job->getDocumentName())), job(job), singlePage(singlePage)
    {
    }
    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override
    {
        *minPage = 1;
        *maxPage = job->pageCount;
        *fromPage = singlePage ? singlePage : 1;
        *toPage = singlePage ? singlePage : job->pageCount;
    }
    bool HasPage(int page) override { return page >= 1 && page <= job->pageCount; }
    bool OnPrintPage(int page) override
    {
        wxDC* dc = GetDC();
        if (!dc)
            return false;
        // A preview draws into a picture of the paper at its zoom, at the
        // screen's resolution: the page is laid out at the printed page's
        // resolution and the device scales it to the picture, so that 100 %
        // shows the paper at its own size. A printer has its own resolution,
        // and its printable area begins at the paper rectangle's offset.
        int px = 0, py = 0;
        GetPPIPrinter(&px, &py);
        float devicePx = static_cast<float>(px), devicePy = static_cast<float>(py);
        int offsetX = 0, offsetY = 0;
        double userScaleX = 1, userScaleY = 1;
        if (IsPreview()) {
            const wxSize size = dc->GetSize();
            const PageGeometry& paper = job->state->geometry;
            if (size.x <= 0 || size.y <= 0 || paper.pageWidth <= 0 || paper.pageHeight <= 0)
                return false;
            devicePx = devicePy = PREVIEW_LAYOUT_PPI;
            dc->GetUserScale(&userScaleX, &userScaleY);
            dc->SetUserScale(size.x / (paper.pageWidth * PREVIEW_LAYOUT_PPI),
                             size.y / (paper.pageHeight * PREVIEW_LAYOUT_PPI));
        } else {
            const wxRect paper = GetPaperRectPixels();
            offsetX = -paper.x;
            offsetY = -paper.y;
        }
        if (devicePx <= 0 || devicePy <= 0)
            return false;
        job->renderPage(*dc, IsPreview(), devicePx, devicePy, px > 0 ? static_cast<float>(px) : devicePx,
                        py > 0 ? static_cast<float>(py) : devicePy, offsetX, offsetY, page);
        if (IsPreview())
            dc->SetUserScale(userScaleX, userScaleY);
        return true;
    }

private:
    NWPrinting* job;
    int singlePage;
};

class NWPrintingControlBar : public wxPreviewControlBar {
public:
    NWPrintingControlBar(wxPrintPreviewBase* preview, wxWindow* parent, NWPrinting* job)
        : wxPreviewControlBar(preview,
                              wxPREVIEW_PRINT | wxPREVIEW_FIRST | wxPREVIEW_PREVIOUS | wxPREVIEW_NEXT |
                                  wxPREVIEW_LAST | wxPREVIEW_GOTO,
                              parent, wxPoint(0, 0), wxSize(400, 40)),
          job(job)
    {
    }

    void CreateButtons() override
    {
        wxPreviewControlBar::CreateButtons();
        wxSizer* sizer = GetSizer();
        static const char* const ZOOMS[] = {"10%", "15%", "20%", "25%", "30%", "35%", "40%", "45%",
                                            "50%", "55%", "60%", "65%", "70%", "75%", "80%", "85%",
                                            "90%", "95%", "100%", "110%", "120%", "150%", "200%"};
        wxArrayString choices;
        for (const char* zoom : ZOOMS)
            choices.Add(zoom);
        zoomBox = new wxComboBox(this, ID_PREVIEW_ZOOM, wxString::Format("%i%%", previewSettings.zoom),
                                 wxDefaultPosition, wxSize(65, 24), choices, wxTE_PROCESS_ENTER);
        // GTK's drop-down button takes most of 65 pixels: the box grows
        // until its entry shows the widest zoom whole.
        const wxSize fits = zoomBox->GetSizeFromTextSize(zoomBox->GetTextExtent("600%"));
        zoomBox->SetMinSize(wxSize(std::max(65, fits.x), std::max(24, fits.y)));
        zoomBox->SetToolTip("Preview zoom scale");
        auto* printPage = new wxButton(this, ID_PREVIEW_PRINT_PAGE, "Print Current Page");
        printPage->SetToolTip("Print the current page on the current printer");
        auto* selectPrinter = new wxButton(this, ID_PREVIEW_SELECT_PRINTER, "Select Printer");
        selectPrinter->SetToolTip("Select the current printer");
        searchField = new wxTextCtrl(this, ID_PREVIEW_SEARCH, wxEmptyString, wxDefaultPosition, wxSize(120, -1),
                                     wxTE_PROCESS_ENTER);
        searchField->SetToolTip("Search string for Find");
        auto* find = new wxButton(this, ID_PREVIEW_FIND, "Find");
        find->SetToolTip("Find the search string in the print job");
        // The toolkit's single row becomes rows that wrap: a window narrower
        // than the whole bar shows every control whole on a further row.
        auto* rows = new wxWrapSizer(wxHORIZONTAL, wxREMOVE_LEADING_SPACES);
        while (sizer && !sizer->IsEmpty()) {
            wxSizerItem* item = sizer->GetItem(static_cast<size_t>(0));
            const int proportion = item->GetProportion(), flags = item->GetFlag(), border = item->GetBorder();
            if (wxWindow* control = item->GetWindow()) {
                sizer->Detach(0);
                rows->Add(control, proportion, flags, border);
            } else {
                rows->Add(item->GetSpacer().x, item->GetSpacer().y, proportion, flags, border);
                sizer->Remove(0);
            }
        }
        for (wxWindow* control : std::initializer_list<wxWindow*>{zoomBox, printPage, selectPrinter, searchField, find})
            rows->Add(control, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT | wxTOP | wxBOTTOM | (control == find ? wxRIGHT : 0), 5);
        // Every control of the bar, the page box and the search field too,
        // is laid out at least as large as the toolkit asks for it as a
        // whole (a text box's frame and padding take more height than its
        // text): the rows are as high as their controls, and a window too
        // narrow for a row wraps it rather than squeezing a control.
        for (wxWindow* control : GetChildren()) {
            const wxSize least = toolkitLeastRequest(control);
            const wxSize given = control->GetMinSize();
            control->SetMinSize(wxSize(std::max(given.x, least.x), std::max(given.y, least.y)));
        }
        SetSizer(rows);
        rows->Layout();
    }

    // The bar's width with every control on one row.
    int oneRowWidth()
    {
        int width = 0;
        for (wxSizerItem* item : GetSizer()->GetChildren())
            width += item->GetMinSizeWithBorder().x;
        return width;
    }

    // The least room the bar takes: as wide as its widest control, as high
    // as its rows are at that width.
    wxSize leastSize()
    {
        int width = 0;
        for (wxSizerItem* item : GetSizer()->GetChildren())
            width = std::max(width, item->GetMinSizeWithBorder().x + 5);
        GetSizer()->InformFirstDirection(wxHORIZONTAL, width, -1);
        return wxSize(width, GetSizer()->CalcMin().y);
    }

    // Shows the page and puts its number in the page box, as the page
    // buttons do.
    void showPage(int page)
    {
        GetPrintPreview()->SetCurrentPage(page);
        for (wxWindow* child : GetChildren()) {
            auto* pageBox = dynamic_cast<wxTextCtrl*>(child);
            if (pageBox && pageBox != searchField)
                pageBox->ChangeValue(wxString::Format("%d", page));
        }
    }

    // Find forward or backward: a new text finds its places, the same text
    // moves to the next one; the preview shows the current place's page.
    void previewFind(bool forward)
    {
        const std::string text = wxToBytes(searchField->GetValue());
        if (text.empty())
            return;
        if (text != lastSearch) {
            lastSearch = text;
            job->prepareFind(text.c_str(), forward);
        } else {
            job->nextMatch(forward);
        }
        int page = 0, x = 0, y = 0;
        if (!job->currentMatchPosition(&page, &x, &y))
            return;
        wxPrintPreviewBase* preview = GetPrintPreview();
        if (page == preview->GetCurrentPage()) {
            preview->RenderPage(page);
            preview->GetCanvas()->Refresh();
        } else {
            showPage(page);
        }
        // The page shows at the screen's resolution times the zoom.
        wxScrolledWindow* canvas = preview->GetCanvas();
        int screenX = 0, screenY = 0;
        preview->GetPrintout()->GetPPIScreen(&screenX, &screenY);
        const float zoom = static_cast<float>(preview->GetZoom()) / 100;
        if (!job->currentMatchPosition(&page, static_cast<float>(std::max(screenX, 1)) * zoom,
                                       static_cast<float>(std::max(screenY, 1)) * zoom, &x, &y))
            return;
        int unitX = 1, unitY = 1;
        canvas->GetScrollPixelsPerUnit(&unitX, &unitY);
        if (unitX > 0 && unitY > 0)
            canvas->Scroll(std::max(0, (x - 50) / unitX), std::max(0, (y - 50) / unitY));
    }

private:
    void onFind(wxCommandEvent&) { previewFind(true); }

    void onZoomChanged(wxCommandEvent&)
    {
        const std::string text = wxToBytes(zoomBox->GetValue());
        const int typed = atoi(text.substr(0, text.find('%')).c_str());
        if (typed != 0)
            previewSettings.zoom = typed;
        previewSettings.zoom = clampZoom(previewSettings.zoom);
        GetPrintPreview()->SetZoom(previewSettings.zoom);
        zoomBox->ChangeValue(wxString::Format("%i%%", previewSettings.zoom));
    }

    // A page or document the printer does not take is told to the user at
    // the preview, and logged, as a program's print that fails is.
    void reportFailure(int error, const char* what)
    {
        if (!error)
            return;
        const std::string printer = wxToBytes(job->settings->GetPrinterName());
        logMessage(0, "Printing %s from the preview on %s failed with error %d.", what, printer.c_str(), error);
        char text[600];
        snprintf(text, sizeof text, "Printing %s on %s failed (error %d): nothing was printed.", what,
                 printer.c_str(), error);
        int32_t answer = 0;
        showMessageBox(text, "Print Preview", "OK", "ERR", &answer);
    }

    void onPrintCurrentPage(wxCommandEvent&)
    {
        reportFailure(job->printPage(GetPrintPreview()->GetCurrentPage()), "the current page");
    }

    void onPrint(wxCommandEvent&) { previewPrint(); }

public:
    // Print (the button, or Enter on the page): the printer dialog, then
    // every page on the printer chosen, as the job prints without a preview.
    void previewPrint()
    {
        if (choosePrinter())
            reportFailure(job->NWPrinting::outputPages(), "the document");
    }

private:

    // The printer set-up dialog; on OK the job takes the chosen printer and
    // is laid out again for its paper.
    void onSelectPrinter(wxCommandEvent&)
    {
        if (!choosePrinter())
            return;
        if (job->layoutJob() == 0) {
            showPage(1);
            GetPrintPreview()->GetCanvas()->Refresh();
        }
    }

    // The printer set-up dialog: true when the job took the printer and
    // copies chosen.
    bool choosePrinter()
    {
        if (!qkNameHooks.printerSetupDialog)
            return false;
        PrinterDialogChoice choice = {};
        copyTextBounded(choice.printerName, job->deviceName, sizeof choice.printerName);
        choice.copies = job->copies;
        if (qkNameHooks.printerSetupDialog(&choice) != 1 || job->findPrinterByName(choice.printerName, false) != 0)
            return false;
        job->settings->SetPrinterName(bytesToWx(job->deviceName));
        job->copies = choice.copies;
        job->settings->SetNoCopies(choice.copies);
        return true;
    }

    NWPrinting* job;
    wxComboBox* zoomBox = nullptr;
    wxTextCtrl* searchField = nullptr;
    std::string lastSearch;

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(NWPrintingControlBar, wxPreviewControlBar)
    EVT_BUTTON(wxID_PREVIEW_PRINT, NWPrintingControlBar::onPrint)
    EVT_BUTTON(ID_PREVIEW_PRINT_PAGE, NWPrintingControlBar::onPrintCurrentPage)
    EVT_BUTTON(ID_PREVIEW_SELECT_PRINTER, NWPrintingControlBar::onSelectPrinter)
    EVT_BUTTON(ID_PREVIEW_FIND, NWPrintingControlBar::onFind)
    EVT_TEXT_ENTER(ID_PREVIEW_SEARCH, NWPrintingControlBar::onFind)
    EVT_COMBOBOX(ID_PREVIEW_ZOOM, NWPrintingControlBar::onZoomChanged)
    EVT_TEXT_ENTER(ID_PREVIEW_ZOOM, NWPrintingControlBar::onZoomChanged)
wxEND_EVENT_TABLE()

// The page on the canvas: Page Up and Page Down turn pages (with Ctrl at
// once, without it at the top or the bottom of the page), else scroll.
class NWPrintingCanvas : public wxPreviewCanvas {
public:
    NWPrintingCanvas(wxPrintPreviewBase* preview, wxWindow* parent, NWPrinting* job)
        : wxPreviewCanvas(preview, parent), preview(preview), job(job)
    {
    }

protected:
    // A window shrunk below the page's scroll bars leaves the page at the
    // least size the toolkit lays them out in, cut at the window's edge.
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override
    {
        const wxSize least = toolkitLeastRequest(this);
        wxPreviewCanvas::DoSetSize(x, y, width >= 0 ? std::max(width, least.x) : width,
                                   height >= 0 ? std::max(height, least.y) : height, sizeFlags);
    }

private:
    void previewCanvasKey(wxKeyEvent& event)
    {
        const int code = event.GetKeyCode();
        const bool pageUp = code == WXK_PAGEUP || code == WXK_NUMPAD_PAGEUP;
        const bool pageDown = code == WXK_PAGEDOWN || code == WXK_NUMPAD_PAGEDOWN;
        if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
            if (NWPrintingControlBar* bar = controlBar())
                bar->previewPrint();
            return;
        }
        // Other keys go on to the canvas's own handling.
        if (!pageUp && !pageDown) {
            event.Skip();
            return;
        }
        if (event.ControlDown()) {
            showPreviewPage(pageUp ? -1 : 1, false);
            return;
        }
        int viewX = 0, viewY = 0, unitX = 1, unitY = 1;
        GetViewStart(&viewX, &viewY);
        GetScrollPixelsPerUnit(&unitX, &unitY);
        const int viewBottom = viewY * std::max(unitY, 1) + GetClientSize().y;
        if (pageUp && viewY == 0)
            showPreviewPage(-1, true);
        else if (pageDown && GetVirtualSize().y - viewBottom <= 40)
            showPreviewPage(1, true);
        else
            event.Skip();
    }

    // The page delta pages away, when there is one; a page turned without
    // Ctrl shows the previous page from near its end, the next from its top.
    void showPreviewPage(int delta, bool scroll)
    {
        const int page = preview->GetCurrentPage() + delta;
        if (page < 1 || page > job->pageCount)
            return;
        if (NWPrintingControlBar* bar = controlBar())
            bar->showPage(page);
        else
            preview->SetCurrentPage(page);
        if (scroll) {
            int viewX = 0, viewY = 0;
            GetViewStart(&viewX, &viewY);
            Scroll(viewX, delta < 0 ? 100 : 0);
        }
    }

    NWPrintingControlBar* controlBar() const
    {
        auto* frame = dynamic_cast<wxPreviewFrame*>(GetParent());
        return frame ? dynamic_cast<NWPrintingControlBar*>(frame->GetControlBar()) : nullptr;
    }

    wxPrintPreviewBase* preview;
    NWPrinting* job;

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(NWPrintingCanvas, wxPreviewCanvas)
    EVT_CHAR(NWPrintingCanvas::previewCanvasKey)
wxEND_EVENT_TABLE()

class NWPrintingPreviewFrame : public wxPreviewFrame {
public:
    NWPrintingPreviewFrame(wxPrintPreview* preview, NWPrinting* job, long style)
        : wxPreviewFrame(preview, nullptr, bytesToWx(getApplicationName()), previewSettings.position,
                         previewSettings.size, style),
          job(job)
    {
        wxAcceleratorEntry keys[] = {
            wxAcceleratorEntry(wxACCEL_CTRL, 'A', ID_PREVIEW_CLOSE_CTRL_A),
            wxAcceleratorEntry(wxACCEL_NORMAL, WXK_ESCAPE, ID_PREVIEW_ESCAPE),
            wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F3, ID_PREVIEW_FIND_NEXT),
            wxAcceleratorEntry(wxACCEL_SHIFT, WXK_F3, ID_PREVIEW_FIND_PREVIOUS),
        };
        SetAcceleratorTable(wxAcceleratorTable(4, keys));
    }
    ~NWPrintingPreviewFrame() override
    {
        job->previewFrame = nullptr;
        job->previewClosed = true;
    }

    void CreateCanvas() override { m_previewCanvas = new NWPrintingCanvas(m_printPreview, this, job); }

    // The page takes the keys (Page Down, the arrows) as soon as the frame
    // is active, without a click on it first.
    void onActivate(wxActivateEvent& event)
    {
        if (event.GetActive() && m_previewCanvas)
            m_previewCanvas->SetFocus();
        event.Skip();
    }

    // The toolkit holds the frame as wide as one row of the bar; the user
    // may make it narrower, the bar wrapping, down to its widest control
    // above a strip of the page. The frame takes the size remembered from
    // the last preview, else at least one row's width where the screen
    // has that room.
    void Initialize() override
    {
        wxPreviewFrame::Initialize();
        const wxSize bar = controlBar->leastSize();
        controlBar->SetMinSize(wxSize(bar.x, -1));
        SetMinClientSize(wxSize(bar.x, bar.y + LEAST_PAGE_HEIGHT));
        const int oneRow = controlBar->oneRowWidth();
        if (previewSettings.size != wxDefaultSize)
            SetSize(previewSettings.size);
        else if (GetClientSize().x < oneRow)
            SetClientSize(wxSize(std::min(oneRow, screenWidth()), GetClientSize().y));
    }

    // The widest client area the frame has on its screen.
    int screenWidth() const
    {
        const int display = wxDisplay::GetFromWindow(this);
        const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
        return std::max(area.width - (GetSize().x - GetClientSize().x), 1);
    }

    void CreateControlBar() override
    {
        controlBar = new NWPrintingControlBar(m_printPreview, this, job);
        m_controlBar = controlBar;
        m_controlBar->CreateButtons();
    }

private:
    void onCloseKey(wxCommandEvent&) { Close(); }
    void onFindNext(wxCommandEvent&) { controlBar->previewFind(true); }
    void onFindPrevious(wxCommandEvent&) { controlBar->previewFind(false); }
    void onClose(wxCloseEvent& event)
    {
        previewSettings.maximized = IsMaximized();
        if (!previewSettings.maximized) {
            previewSettings.position = GetPosition();
            previewSettings.size = GetSize();
        }
        int32_t zoom = clampZoom(previewSettings.zoom);
        persistPreviewZoom(false, &zoom);
        event.Skip();
    }

    NWPrinting* job;
    NWPrintingControlBar* controlBar = nullptr;

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(NWPrintingPreviewFrame, wxPreviewFrame)
    EVT_MENU(ID_PREVIEW_CLOSE_CTRL_A, NWPrintingPreviewFrame::onCloseKey)
    EVT_MENU(ID_PREVIEW_ESCAPE, NWPrintingPreviewFrame::onCloseKey)
    EVT_MENU(ID_PREVIEW_FIND_NEXT, NWPrintingPreviewFrame::onFindNext)
    EVT_MENU(ID_PREVIEW_FIND_PREVIOUS, NWPrintingPreviewFrame::onFindPrevious)
    EVT_CLOSE(NWPrintingPreviewFrame::onClose)
    EVT_ACTIVATE(NWPrintingPreviewFrame::onActivate)
wxEND_EVENT_TABLE()

}  // namespace

NWPrintingPreview::NWPrintingPreview(int copies, const char* documentName) : NWPrinting(copies, documentName)
{
    refuseUnattendedInput("print preview");
}

int NWPrintingPreview::outputPages()
{
    loadPreviewSettings();
    previewClosed = false;
    wxPrintDialogData dialogData(*settings);
    auto* preview = new wxPrintPreview(new NWPrintingPrintout(this, 0), new NWPrintingPrintout(this, 0), &dialogData);
    if (!preview->IsOk()) {
        delete preview;
        return ERR_PRINTER_SETTINGS;
    }
    preview->SetZoom(previewSettings.zoom);
    auto* frame = new NWPrintingPreviewFrame(preview, this,
                                             wxDEFAULT_FRAME_STYLE | (previewSettings.maximized ? wxMAXIMIZE : 0));
    previewFrame = frame;
    frame->Initialize();
    frame->Show();
    presentWithFocus(frame);
    if (mainFrame)
        mainFrame->Hide();
    while (!previewClosed)
        waitTenMilliseconds();
    if (mainFrame)
        mainFrame->showAndRaiseFrame();
    returnFocusToTarget();
    return 0;
}
