// controlstyle.cpp - the toolkit's look of the native controls of fields.
//
// A field's control is exactly as wide as its cells (text boxes and buttons
// three pixels more each side); the theme's controls ask for 34 pixels of
// height and 8 pixels of inner padding each side, so a text box of five
// cells scrolled its text and a radio button cut its caption. The rules
// apply below the screen panel only: dialogs keep the theme's look.
#include "gui/toolkit/controlstyle.h"

#include <algorithm>
#include <map>
#include <string>
#include <gtk/gtk.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/window.h>

namespace {

constexpr const char* FIELD_CLASS = "zvfields";

constexpr const char* FIELD_CONTROL_CSS =
    ".zvfields entry { min-height: 0; padding: 0 1px; border-radius: 0; }\n"
    ".zvfields button { min-height: 0; min-width: 0; padding: 0 1px; }\n"
    ".zvfields button label { padding: 0; margin: 0; }\n"
    ".zvfields combobox entry { min-height: 0; padding-top: 0; padding-bottom: 0; }\n"
    ".zvfields combobox button { min-height: 0; min-width: 0; padding: 0; }\n"
    ".zvfields combobox arrow { min-height: 8px; min-width: 8px; }\n"
    ".zvfields checkbutton, .zvfields radiobutton { min-height: 0; padding: 0; margin: 0; }\n"
    ".zvfields check, .zvfields radio { min-width: 12px; min-height: 12px; margin: 0 2px 0 0; }\n";

}  // namespace

void styleFieldControls(wxWindow* holder)
{
    static GtkCssProvider* provider = nullptr;
    if (!provider) {
        provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, FIELD_CONTROL_CSS, -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    if (holder && holder->GetHandle())
        gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(holder->GetHandle())), FIELD_CLASS);
}

namespace {

// The pixels a widget's frames take each way, its own margin, border and
// padding and, inside them, those of the widgets it holds (a combo box's
// entry and button): with less the toolkit has no room for the content.
void addFrameExtents(GtkWidget* widget, gpointer extents);

void childFrameExtents(GtkWidget* child, gpointer extents)
{
    wxSize inner(0, 0);
    addFrameExtents(child, &inner);
    auto* most = static_cast<wxSize*>(extents);
    most->x = std::max(most->x, inner.x);
    most->y = std::max(most->y, inner.y);
}

void addFrameExtents(GtkWidget* widget, gpointer extents)
{
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder margin, border, padding;
    gtk_style_context_get_margin(style, state, &margin);
    gtk_style_context_get_border(style, state, &border);
    gtk_style_context_get_padding(style, state, &padding);
    wxSize inner(0, 0);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), childFrameExtents, &inner);
    auto* total = static_cast<wxSize*>(extents);
    total->x += margin.left + margin.right + border.left + border.right + padding.left + padding.right + inner.x;
    total->y += margin.top + margin.bottom + border.top + border.bottom + padding.top + padding.bottom + inner.y;
}

}  // namespace

void setCaptionFontNow(wxWindow* control, const wxFont& font)
{
    GtkWidget* widget = control ? GTK_WIDGET(control->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_CHECK_BUTTON(widget) || !font.IsOk())
        return;
    GtkWidget* caption = gtk_bin_get_child(GTK_BIN(widget));
    if (!caption || !GTK_IS_LABEL(caption))
        return;
    // The label's own text attributes take effect as they are set, where
    // its style's font waits for the frame; both name the same font.
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_desc_new(font.GetNativeFontInfo()->description));
    gtk_label_set_attributes(GTK_LABEL(caption), attributes);
    pango_attr_list_unref(attributes);
}

namespace {

// The indicator's side in the field controls' look, the theme's frame
// around it (a pixel each side) and the gap right of it.
constexpr int INDICATOR_SIDE = 12;
constexpr int INDICATOR_FRAME = 1;
constexpr int INDICATOR_GAP = 2;
constexpr int LEAST_INDICATOR_SIDE = 3;
constexpr const char* INDICATOR_SIDE_KEY = "zv-indicator-side";

// A style that gives the indicator the side; one for each side, kept for
// the process's life and shared by the controls that take that side. The
// theme's animation of a change is left out: a control measured while it
// ran would be laid out in a size between the old one and the new.
GtkCssProvider* indicatorStyle(int side)
{
    static std::map<int, GtkCssProvider*> styles;
    GtkCssProvider*& style = styles[side];
    if (!style) {
        const std::string css = "check, radio { min-width: " + std::to_string(side) + "px; min-height: " +
                                std::to_string(side) + "px; transition: none; }\n";
        style = gtk_css_provider_new();
        gtk_css_provider_load_from_data(style, css.c_str(), -1, nullptr);
    }
    return style;
}

}  // namespace

void fitIndicator(wxWindow* control, int height)
{
    GtkWidget* widget = control ? GTK_WIDGET(control->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_CHECK_BUTTON(widget))
        return;
    // The frame and a pixel above and below it stay within the height, so
    // that the indicators of rows one under another stand apart.
    const int side = std::clamp(height - 2 * INDICATOR_FRAME - 2, LEAST_INDICATOR_SIDE, INDICATOR_SIDE);
    const int given = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), INDICATOR_SIDE_KEY));
    if (given == side)
        return;
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    if (given)
        gtk_style_context_remove_provider(context, GTK_STYLE_PROVIDER(indicatorStyle(given)));
    // Above the field controls' look; the toolkit draws and lays the
    // indicator out in it from the next frame on.
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(indicatorStyle(side)),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    g_object_set_data(G_OBJECT(widget), INDICATOR_SIDE_KEY, GINT_TO_POINTER(side));
    gtk_widget_queue_resize(widget);
}

int indicatorPixels(wxWindow* control)
{
    GtkWidget* widget = control ? GTK_WIDGET(control->GetHandle()) : nullptr;
    const int given = widget ? GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), INDICATOR_SIDE_KEY)) : 0;
    return (given ? given : INDICATOR_SIDE) + 2 * INDICATOR_FRAME + INDICATOR_GAP;
}

namespace {

void setToggleButtonWidth(GtkWidget* widget, gpointer width)
{
    if (GTK_IS_TOGGLE_BUTTON(widget))
        gtk_widget_set_size_request(widget, *static_cast<int*>(width), -1);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), setToggleButtonWidth, width);
}

}  // namespace

void setDropDownButtonWidth(wxWindow* comboBox, int width)
{
    GtkWidget* widget = comboBox ? GTK_WIDGET(comboBox->GetHandle()) : nullptr;
    if (widget && GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), setToggleButtonWidth, &width);
}

namespace {

// The least size of a check box or radio button: its indicator in the
// size last given (fitIndicator) beside its caption. The toolkit's own
// measure of the whole button may still hold the indicator's size before
// that (a button whose resize is already pending keeps its last measure
// until it is laid out), which would leave the button taller than its row.
wxSize captionButtonLeastSize(wxWindow* control, GtkWidget* widget)
{
    int captionWidth = 0, captionHeight = 0;
    GtkWidget* caption = gtk_bin_get_child(GTK_BIN(widget));
    if (caption && gtk_widget_get_visible(caption)) {
        gtk_widget_get_preferred_width(caption, &captionWidth, nullptr);
        gtk_widget_get_preferred_height_for_width(caption, captionWidth, &captionHeight, nullptr);
    }
    const int indicator = indicatorPixels(control);
    return wxSize(indicator + captionWidth, std::max(indicator - INDICATOR_GAP, captionHeight));
}

}  // namespace

wxSize toolkitMinimumSize(wxWindow* control)
{
    GtkWidget* widget = control ? GTK_WIDGET(control->GetHandle()) : nullptr;
    if (!widget)
        return wxSize(0, 0);
    // A check box's or radio button's indicator and caption side by side;
    // other controls need room for their frames, their text shrinking with
    // them.
    if (GTK_IS_CHECK_BUTTON(widget))
        return captionButtonLeastSize(control, widget);
    wxSize extents(0, 0);
    addFrameExtents(widget, &extents);
    return extents;
}

wxSize toolkitLeastRequest(wxWindow* control)
{
    GtkWidget* widget = control ? GTK_WIDGET(control->GetHandle()) : nullptr;
    if (!widget)
        return wxSize(0, 0);
    // The toolkit's window keeps the last size it was given as its size
    // request, and the toolkit never asks for less than that: measured with
    // it, a control once laid out large stays at least that large after the
    // window shrinks and grows again.
    int givenWidth = -1, givenHeight = -1;
    gtk_widget_get_size_request(widget, &givenWidth, &givenHeight);
    if (givenWidth >= 0 || givenHeight >= 0)
        gtk_widget_set_size_request(widget, -1, -1);
    int width = 0, height = 0;
    gtk_widget_get_preferred_width(widget, &width, nullptr);
    gtk_widget_get_preferred_height_for_width(widget, width, &height, nullptr);
    if (givenWidth >= 0 || givenHeight >= 0)
        gtk_widget_set_size_request(widget, givenWidth, givenHeight);
    return wxSize(width, height);
}

wxSize scrollBarsMinimumSize(wxWindow* window)
{
    GtkWidget* widget = window ? GTK_WIDGET(window->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget))
        return wxSize(0, 0);
    // Each bar is as long as the window's side less the other bar: both
    // sides hold one bar's length and the other's thickness.
    wxSize least(0, 0);
    GtkWidget* vertical = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(widget));
    GtkWidget* horizontal = gtk_scrolled_window_get_hscrollbar(GTK_SCROLLED_WINDOW(widget));
    int verticalWidth = 0, verticalLength = 0, horizontalLength = 0, horizontalHeight = 0;
    if (vertical) {
        gtk_widget_get_preferred_width(vertical, &verticalWidth, nullptr);
        gtk_widget_get_preferred_height(vertical, &verticalLength, nullptr);
    }
    if (horizontal) {
        gtk_widget_get_preferred_width(horizontal, &horizontalLength, nullptr);
        gtk_widget_get_preferred_height(horizontal, &horizontalHeight, nullptr);
    }
    least.x = verticalWidth + horizontalLength;
    least.y = verticalLength + horizontalHeight;
    return least;
}

void showClassicScrollBars(wxWindow* window)
{
    GtkWidget* widget = window ? GTK_WIDGET(window->GetHandle()) : nullptr;
    if (widget && GTK_IS_SCROLLED_WINDOW(widget))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
}

namespace {

void (*toolkitMenuBarAllocate)(GtkWidget*, GtkAllocation*) = nullptr;

void allocateMenuBarWhole(GtkWidget* bar, GtkAllocation* allocation)
{
    GtkAllocation given = *allocation;
    int least = 0;
    gtk_widget_get_preferred_width(bar, &least, nullptr);
    given.width = std::max(given.width, least);
    gtk_widget_get_preferred_height_for_width(bar, given.width, &least, nullptr);
    given.height = std::max(given.height, least);
    toolkitMenuBarAllocate(bar, &given);
}

}  // namespace

void keepMenuBarsWhole()
{
    if (toolkitMenuBarAllocate)
        return;
    // The class is kept referenced for the process's life, so the layout
    // put in its place stays there.
    GtkWidgetClass* bars = GTK_WIDGET_CLASS(g_type_class_ref(GTK_TYPE_MENU_BAR));
    toolkitMenuBarAllocate = bars->size_allocate;
    bars->size_allocate = allocateMenuBarWhole;
}

int verticalScrollBarWidth(wxWindow* window)
{
    GtkWidget* widget = window ? GTK_WIDGET(window->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget))
        return 0;
    GtkWidget* vertical = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(widget));
    int width = 0;
    if (vertical)
        gtk_widget_get_preferred_width(vertical, &width, nullptr);
    return width;
}
