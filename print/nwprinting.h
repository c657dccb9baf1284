// nwprinting.h - the native print job: a printer unit's output laid out by
// the runtime itself on the printer's pages. At CLOSE the job reads the
// spool file whole, lays it out once without a device (counting the pages
// and gathering the text for Find), then draws every page by interpreting
// the data again into the page state: text in the current font, control
// characters, escape sequences and the runtime's mark-up words.
#pragma once

#include <string>
#include <vector>

#include "files/printjob.h"
#include "print/pagestate.h"

class GlyphRun;
class PrinterFontCache;
struct ShapedText;
class wxBitmap;
class wxDC;
class wxPrintData;
class wxFrame;

// A place of the Find text: its start and length there, and where it was
// last laid out (page, and the inches of the word holding it).
struct FindMatch {
    int start = 0, length = 0;
    int page = 0;
    float x = 0, y = 0;
};

class NWPrinting : public PrintJob {
public:
    NWPrinting(int copies, const char* documentName);
    ~NWPrinting() override;
    int useDefaultPrinter() override;
    int useNamedPrinter() override;
    int choosePrinter() override;
    // Reads the spool file whole and prints it (printBuffer).
    int printFile(int spoolHandle, bool discard) override;
    int getTray() override;
    int getMedia() override;

    // Lays the data out (the job owns it from here) and puts the pages out:
    // 0 or an error number of the data (6245, 6247, 6248, 6270, 9000) or
    // of the printing.
    int printBuffer(char* bytes, int length);
    // Prints every page on the chosen printer; 0 or 6270.
    virtual int outputPages();
    // Prints one page on the chosen printer; 0 or 6270.
    int printPage(int page);
    // The pages as one PostScript document (what outputPages sends); 0 or
    // 6270.
    int renderPostScript(std::string* document, int firstPage, int lastPage);

    // Lays out the whole data without a device: the page count, the Find
    // text; 0 or the data's error.
    int layoutJob();
    // Draws one page on a device of px, py pixels per inch whose printable
    // area begins offsetX, offsetY pixels into the paper.
    void renderPage(wxDC& dc, bool isPreview, float devicePx, float devicePy, float printerPx, float printerPy,
                    int offsetX, int offsetY, int page);

    // Find: every place of text in the job's text (case ignored); the
    // current one is the first (forward) or the last.
    void prepareFind(const char* text, bool forward);
    void nextMatch(bool forward);
    // The current match's page and device position; false when there is none.
    bool currentMatchPosition(int* page, int* deviceX, int* deviceY);
    // The same on a device of px, py pixels per inch whose page begins at 0, 0.
    bool currentMatchPosition(int* page, float px, float py, int* deviceX, int* deviceY);
    const std::string& findText() const { return gatheredText; }

    // The one-shot settings: the first request of each kind in a job wins.
    enum OneShot : int { ONE_SHOT_QUALITY, ONE_SHOT_ORIENTATION, ONE_SHOT_PAPER, ONE_SHOT_TRAY, ONE_SHOT_MEDIA };
    void requestOneShot(OneShot kind, int value);

    struct Pending {
        bool set = false;
        int value = 0;
    };
    Pending quality, orientation, paper, tray, media;
    wxPrintData* settings;
    int pageCount = 0;
    wxFrame* previewFrame = nullptr;
    bool previewClosed = false;

    // The picture that screen image printing puts on the page instead of
    // the data (none, or a bitmap the caller owns while the job prints).
    static wxBitmap* screenImage;

    // Test-visible: the working state while laying out.
    PositionPrinterState* state;
    // Test-visible: text drawn as runs of glyphs (on), or each word by the
    // toolkit's own text drawing.
    bool glyphRuns = true;

protected:
    void applyPrinterSettings(const char* printerName);
    void applyPendingPrintSettings();

private:
    void startLayoutPass();
    int layoutPage(int stopPosition);
    bool drawTextRun(int first, int last);
    float drawText(int first, int last, bool paint);
    void drawWord(int at, int length, const ShapedText* word, bool fixed, int x, int y);
    void drawTextDecorations(float left, float width);
    void drawCellDecorations(float left, float width, bool highlight, bool current, bool rule);
    void drawBoxCell(uint8_t byte);
    void fillRectangle(float left, float top, float width, float height, int fillType, bool andMode);
    void fillSolid(float left, float top, float width, float height, const wxColour& colour);
    void startJustifiedSpan();
    void completeJustifiedSpan(int stopPosition);
    // Completes the span up to the control byte at at; the state that comes
    // back goes on past that byte.
    void completeSpanBefore(int at);
    void appendFindText(const char* bytes, int length);
    void placeMatches(int textOffset, int length, float left);
    void highlightMatches(int textOffset, int length, float left, float charWidth);

    // Escapes and mark-up words (escapes.cpp).
    int interpretEscape(int escapePosition);
    int interpretMarkupWord(int escapePosition, bool* matched);
    int parseEscapeSequence(int escapePosition);
    int dispatchEscapeParameter(char group, char groupLetter, char letter, float value, bool relative,
                                const char* valueText, int valueLength);
    int escapeIgnored(char group, char groupLetter, char letter, const char* valueText, int valueLength);
    int escapeNotSupported(char group, char groupLetter, char letter, const char* valueText, int valueLength);
    void logEscape(const char* format, char group, char groupLetter, char letter, const char* valueText,
                   int valueLength);
    void serveSkips();
    int drawPicture(const char* argument, int length);

    PositionPrinterState* spanState = nullptr;   // the state a justified span started from; owned
    float devicePx = 0, devicePy = 0, printerPx = 0, printerPy = 0;
    int offsetX = 0, offsetY = 0;
    bool restartNeeded = false, firstPass = true;
    wxDC* device = nullptr;
    bool replayingSpan = false;
    float spanOffset = 0, spanOwed = 0;
    int spanTextBytes = 0;
    bool drawingOn = true;
    int loggedUpTo = 0;            // escapes before this offset were logged already
    std::string gatheredText;      // the Find text
    char* data = nullptr;          // owned
    int dataLength = 0;
    FindMatch* matches = nullptr;  // owned
    int matchCount = 0, currentMatch = -1;
    PrinterFontCache* fonts;               // owned: the fonts built on the device being drawn on
    GlyphRun* glyphRun;                    // owned
    std::vector<const ShapedText*> pieces; // the shaped bytes of the word being drawn
    bool fontsKeptAcrossPages = false;     // the pages are drawn on one device
    bool previewing = false;               // the page being drawn is a preview's picture
};

// The native job with a preview: the pages are shown instead of printed.
class NWPrintingPreview : public NWPrinting {
public:
    NWPrintingPreview(int copies, const char* documentName);
    int outputPages() override;
};
