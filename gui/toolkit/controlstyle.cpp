// controlstyle.cpp - the toolkit's look of the native controls of fields.
//
// A field's control is exactly as wide as its cells (text boxes and buttons
// three pixels more each side); the theme's controls ask for 34 pixels of
// height and 8 pixels of inner padding each side, so a text box of five
// cells scrolled its text and a radio button cut its caption. The rules
// apply below the screen panel only: dialogs keep the theme's look.
#include "gui/toolkit/controlstyle.h"

#include <gtk/gtk.h>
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
