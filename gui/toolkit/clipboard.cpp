// clipboard.cpp - text on the system clipboard.
#include "gui/toolkit/clipboard.h"

#include <cstring>
#include <string>
#include <wx/clipbrd.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "gui/toolkit/wxtext.h"

// Moves text between the system clipboard and byte buffers, holding the clipboard open only during
// each transfer; the counted variants delegate to the plain ones.
int readClipboardText(char* buffer, int capacity, bool allowCutting)
{
    if (!wxTheClipboard->Open())
        return 0;
    int result;
    if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && !wxTheClipboard->IsSupported(wxDF_TEXT)) {
        result = -2;
    } else {
        wxTextDataObject data;
        wxTheClipboard->GetData(data);
        std::string bytes = wxToBytes(data.GetText());
        int withNul = static_cast<int>(bytes.size()) + 1;
        if (withNul > capacity && !allowCutting) {
            result = -1;
        } else {
            // For "hello", withNul is 6: capacity 6 copies all and returns 5, while capacity 5
            // with cutting copies five bytes without a NUL and also returns 5.
            int n = minOf(withNul, capacity);
            memcpy(buffer, bytes.c_str(), static_cast<size_t>(n));
            // The terminating NUL, when it made it into the buffer, is not counted.
            result = (n == withNul) ? n - 1 : n;
        }
    }
    wxTheClipboard->Close();
    return result;
}

void pasteClipboardInto(uint8_t* counted)
{
    // Read before the length is overwritten below: a later paste into the same buffer gets only
    // the room this one leaves as its length.
    int capacity = countedLength(counted);
    int n = readClipboardText(countedBytes(counted), capacity, true);
    setCountedLength(counted, maxOf(n, 0));
}

bool writeClipboardText(const char* text, int length)
{
    if (!wxTheClipboard->Open())
        return false;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(bytesToWx(text, static_cast<size_t>(length))));
    wxTheClipboard->Flush();
    wxTheClipboard->Close();
    return true;
}

bool writeClipboardCounted(const uint8_t* counted)
{
    return writeClipboardText(countedBytes(counted), countedLength(counted));
}
