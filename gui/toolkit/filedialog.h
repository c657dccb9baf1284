// filedialog.h - small services of the screen side for native controls and
// the remote calls: the Open and Save dialog behind "OPEN:" and "SAVE:"
// file names, the switch that takes the visual theme off text controls, and
// the display form of texts in controls that cannot show box-drawing or
// attribute characters.
#pragma once

#include <string>

class wxWindow;

// The file dialog of a prefixed name ("OPEN:" in any case an Open dialog,
// anything else a Save dialog) over the operating-system path after the
// prefix: a "*" in it names the wildcard (its last component), a folder
// opens there, another name is the default file. 0 with the chosen file as
// a name of the language in chosen, 622 when cancelled (chosen empty), or
// the conversion's error. The dialog belongs to the parent.
int runFileDialog(wxWindow* parent, const char* prefixedName, const char* path, char* chosen, int size);

// GTK text controls have no visual theme of their own to switch off: the
// switch (OPTION 50) is accepted and changes nothing.
void disableVisualTheme(wxWindow* window);

// The text with every line-drawing (176 to 223) and attribute-code (224 to
// 239) character a blank.
std::string displayTextOf(const char* text, size_t length);
