// printjobs.cpp - the printer set-up dialog and the native print job.
#include "print/printjobs.h"

#include <cstring>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <wx/app.h>
#include <wx/cmndata.h>
#include <wx/init.h>
#include <wx/paper.h>

#include "core/errors.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/qkname.h"
#include "gui/windows/keyboard.h"
#include "gui/windows/mainframe.h"
#include "gui/toolkit/wxtext.h"

// Shows the GTK print dialog, starts and stops wxWidgets for a process that prints, and makes
// print jobs. The dialog uses choice both ways: its printer name and copy count preset the dialog,
// and only an OK writes new ones back, so a cancel leaves them as they were.
// installPrintJobServices stores the dialog and the job maker in qkNameHooks, so callers reach
// them through those hooks.
int runPrinterDialog(PrinterDialogChoice* choice)
{
    refuseUnattendedInput("printer selection");
    // GTK ends the process when a dialog is made without a display
    // connection (none at start, or the display went away).
    if (!gdk_display_get_default())
        return ERR_PRINTER_DIALOG_INIT;
    GtkWindow* parent = nullptr;
    if (mainFrame && mainFrame->GetHandle())
        parent = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(mainFrame->GetHandle())));
    GtkWidget* dialog = gtk_print_unix_dialog_new("Select Printer", parent);
    if (!dialog)
        return ERR_PRINTER_DIALOG;
    GtkPrintUnixDialog* printDialog = GTK_PRINT_UNIX_DIALOG(dialog);
    GtkPrintSettings* settings = gtk_print_settings_new();
    if (choice->printerName[0])
        gtk_print_settings_set_printer(settings, choice->printerName);
    // At least one copy is preset: 0 or -2 becomes 1, while 3 stays 3.
    gtk_print_settings_set_n_copies(settings, choice->copies > 0 ? choice->copies : 1);
    gtk_print_unix_dialog_set_settings(printDialog, settings);
    // The dialog holds its own reference to the settings, so this one is given up here.
    g_object_unref(settings);
    presentWithFocus(dialog);
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    int answer = 0;
    if (response == GTK_RESPONSE_OK) {
        answer = 1;
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(printDialog);
        // The dialog owns the printer and its name, so the name is copied before the dialog is
        // destroyed. An OK with no printer selected empties printerName.
        copyTextBounded(choice->printerName, printer ? gtk_printer_get_name(printer) : "",
                        sizeof choice->printerName);
        GtkPrintSettings* chosen = gtk_print_unix_dialog_get_settings(printDialog);
        if (chosen) {
            int copies = gtk_print_settings_get_n_copies(chosen);
            if (copies > 0)
                choice->copies = copies;
            g_object_unref(chosen);
        }
    }
    gtk_widget_destroy(dialog);
    return answer;
}

bool startPrintingToolkit()
{
    // Static because wxWidgets keeps using the argument count and array after wxEntryStart
    // returns.
    static int argc = 1;
    static char name[] = "zvprint";
    static char* argv[] = {name, nullptr};
    // A GUI application object: the toolkit opens the display for it.
    wxApp::SetInstance(new wxApp);
    // The order matters: CallOnInit runs only once wxEntryStart has succeeded.
    return wxEntryStart(argc, argv) && wxTheApp && wxTheApp->CallOnInit();
}

void stopPrintingToolkit()
{
    wxEntryCleanup();
}

// Any kind but preview gets an NWPrinting. printWindowImage casts jobs of both kinds to
// NWPrinting, so a class made here must derive from it.
static PrintJob* makeNativePrintJob(int kind, int copies, const char* documentName)
{
    if (kind == PRINT_MODE_PREVIEW)
        return ZV_NEW NWPrintingPreview(copies, documentName);
    return ZV_NEW NWPrinting(copies, documentName);
}

void installPrintJobServices()
{
    qkNameHooks.printerSetupDialog = runPrinterDialog;
    qkNameHooks.nativePrintJobMaker = makeNativePrintJob;
    installScreenImagePrint();
}
