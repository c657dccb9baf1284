// pagestate.cpp - the page state of native printing, the printer font and
// the fill patterns.
#include "print/pagestate.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/font.h>

#include "core/platform/platform.h"
#include "core/valuetypes.h"
#include "core/zvalloc.h"
#include "gui/toolkit/wxtext.h"
#include "print/glyphruns.h"
#include "screen/fonts.h"

// ---- font attributes -----------------------------------------------------------------

namespace {

// Holds what printer data sets on a page and turns it into device fonts, brushes and pixels.
// Setters on the font record values and mark it stale; buildPrinterFont later makes and measures a
// real font, or takes one from the job's cache, and writes the measured ascent, descent and
// advance back. The fill pattern likewise becomes a brush when selected. The page state moves its
// cursor in inches and converts to pixels in deviceX and deviceY. Set the page size before
// initialising the state, because the first baseline comes from the top margin and the line
// spacing.
struct InitialTypeface {
    int typeface;
    int family;
    const char* face;
};

// Typeface 16901 is the face "Times New Roman": a misspelt name would find
// no face on any system and print in whatever the font library falls back to.
const InitialTypeface INITIAL_TYPEFACES[] = {
    {0, wxFONTFAMILY_MODERN, "Line Printer"},
    {1, wxFONTFAMILY_ROMAN, nullptr},
    {2, wxFONTFAMILY_SWISS, nullptr},
    {3, wxFONTFAMILY_MODERN, "Courier New"},
    {4, wxFONTFAMILY_SCRIPT, nullptr},
    {5, wxFONTFAMILY_DECORATIVE, nullptr},
    {4099, wxFONTFAMILY_MODERN, "Courier New"},
    {4101, wxFONTFAMILY_ROMAN, "CG Times"},
    {4102, wxFONTFAMILY_MODERN, "Letter Gothic"},
    {4113, wxFONTFAMILY_SWISS, "CG Omega"},
    {4116, wxFONTFAMILY_SCRIPT, "Coronet"},
    {4140, wxFONTFAMILY_ROMAN, "Clarendon Condensed"},
    {4148, wxFONTFAMILY_SWISS, "Univers"},
    {4168, wxFONTFAMILY_SWISS, "Antique Olive"},
    {4197, wxFONTFAMILY_ROMAN, "Garamond"},
    {4287, wxFONTFAMILY_SCRIPT, "Marigold"},
    {4362, wxFONTFAMILY_SWISS, "Albertus Medium"},
    {16602, wxFONTFAMILY_SWISS, "Arial"},
    {16901, wxFONTFAMILY_ROMAN, "Times New Roman"},
    {16686, wxFONTFAMILY_ROMAN, "Symbol"},
    {31402, wxFONTFAMILY_DECORATIVE, "Wingdings"},
};

// Null stays null, which marks an entry that selects a family without naming a face.
char* duplicateFace(const char* face)
{
    return face ? ZV_STRDUP(face) : nullptr;
}

}  // namespace

// The table is copied to the heap, names included, because setTypeface may later free a name or
// replace the whole array.
FontAttributes::FontAttributes()
{
    typefaceCount = static_cast<int>(sizeof INITIAL_TYPEFACES / sizeof INITIAL_TYPEFACES[0]);
    typefaces = ZV_NEW_ARRAY(TypefaceEntry, typefaceCount);
    for (int k = 0; k < typefaceCount; k++) {
        typefaces[k].typeface = INITIAL_TYPEFACES[k].typeface;
        typefaces[k].family = INITIAL_TYPEFACES[k].family;
        typefaces[k].faceName = duplicateFace(INITIAL_TYPEFACES[k].face);
    }
}

// Names are duplicated so that each object frees its own. The font cache is shared, while
// deviceFont and built keep their null defaults, so the two objects never delete the same font.
FontAttributes::FontAttributes(const FontAttributes& other)
    : condensed(other.condensed), doubleWidth(other.doubleWidth), bold(other.bold), italic(other.italic),
      underline(other.underline), overline(other.overline), doubleStrike(other.doubleStrike),
      strokeWeight(other.strokeWeight), pitch(other.pitch), height(other.height),
      advanceFollowsFont(other.advanceFollowsFont), advanceInches(other.advanceInches), fixedPitch(other.fixedPitch),
      ascent(other.ascent), descent(other.descent), typeface(other.typeface), fontToRebuild(true),
      fontCache(other.fontCache), typefaceCount(other.typefaceCount)
{
    typefaces = ZV_NEW_ARRAY(TypefaceEntry, typefaceCount);
    for (int k = 0; k < typefaceCount; k++) {
        typefaces[k].typeface = other.typefaces[k].typeface;
        typefaces[k].family = other.typefaces[k].family;
        typefaces[k].faceName = duplicateFace(other.typefaces[k].faceName);
    }
}

FontAttributes::~FontAttributes()
{
    dropDeviceFont();
    for (int k = 0; k < typefaceCount; k++)
        ZV_FREE(typefaces[k].faceName);
    ZV_DELETE_ARRAY(typefaces);
}

void FontAttributes::dropDeviceFont()
{
    // built is cleared but not deleted: when set, it points at an entry that the font cache holds.
    delete deviceFont;
    deviceFont = nullptr;
    built = nullptr;
}

void FontAttributes::markChanged()
{
    fontToRebuild = true;
    // A change of font cancels a fixed motion index. Both flags are set together, so the advance
    // is worked out again at the next build.
    advanceFollowsFont = true;
}

// The typeface table keeps what setTypeface put there, and the cache stays attached. advanceInches
// keeps its old value until the next build, but advance() without a device already answers with
// the new pitch.
void FontAttributes::resetFontAttributes()
{
    condensed = doubleWidth = bold = italic = underline = overline = doubleStrike = false;
    strokeWeight = 0;
    pitch = 0.1f;
    height = 1.0f / 6;
    dropDeviceFont();
    typeface = PRINT_DEFAULT_TYPEFACE;
    advanceFollowsFont = true;
    fontToRebuild = true;
}

template <class T> void FontAttributes::change(T& field, T value)
{
    // Setting the value already held does nothing, so repeated selections in the data neither
    // force a rebuild nor cancel a motion index.
    if (field != value) {
        field = value;
        markChanged();
    }
}

void FontAttributes::setPitch(float inches) { change(pitch, inches); }
void FontAttributes::setHeight(float inches) { change(height, inches); }
void FontAttributes::setBold(bool on) { change(bold, on); }
void FontAttributes::setItalic(bool on) { change(italic, on); }
void FontAttributes::setDoubleStrike(bool on) { change(doubleStrike, on); }
void FontAttributes::setStrokeWeight(int weight) { change(strokeWeight, weight); }
void FontAttributes::setTypefaceNumber(int number) { change(typeface, number); }

void FontAttributes::setCondensedAndWide(bool condensedOn, bool wideOn)
{
    if (condensed != condensedOn || doubleWidth != wideOn) {
        condensed = condensedOn;
        doubleWidth = wideOn;
        markChanged();
    }
}

void FontAttributes::setMotionIndex(float inches)
{
    advanceInches = inches;
    // The font is not marked stale, since its glyphs stay the same; the next build sees this flag
    // and leaves advanceInches alone.
    advanceFollowsFont = false;
}

// The pointer is into the table and dangles once setTypeface appends an entry, so don't keep it
// across that call.
const TypefaceEntry* FontAttributes::findTypeface(int number) const
{
    for (int k = 0; k < typefaceCount; k++)
        if (typefaces[k].typeface == number)
            return &typefaces[k];
    return nullptr;
}

void FontAttributes::setTypeface(int number, int family, const char* face)
{
    TypefaceEntry* entry = const_cast<TypefaceEntry*>(findTypeface(number));
    if (!entry) {
        TypefaceEntry* grown = ZV_NEW_ARRAY(TypefaceEntry, typefaceCount + 1);
        for (int k = 0; k < typefaceCount; k++)
            grown[k] = typefaces[k];
        // The names moved to the new array with the plain entry copies, so just the old array is
        // released here; freeing the names too would leave the new entries dangling.
        ZV_DELETE_ARRAY(typefaces);
        typefaces = grown;
        entry = &typefaces[typefaceCount++];
        entry->typeface = number;
    }
    // The old name goes before the new one is copied, so face must not point at this entry's own
    // name.
    ZV_FREE(entry->faceName);
    entry->family = family;
    entry->faceName = duplicateFace(face);
    // A change to a typeface that is not selected leaves the device font valid; selecting it later
    // marks the font through setTypefaceNumber.
    if (number == typeface)
        markChanged();
}

float FontAttributes::advance(wxDC* dc, float px, float py)
{
    if (!advanceFollowsFont)
        return advanceInches;
    if (!dc)
        return pitch;
    // Asking for the advance also leaves this font selected on the device.
    buildPrinterFont(*dc, px, py);
    return advanceInches;
}

// The font library sizes a face by its height: a fixed-pitch face comes
// out with characters narrower or wider than the pitch (the line printer
// face at 10 cpi and 6 lpi prints 86 % of the pitch). The face is scaled
// so that its own advance is the pitch, and prints its glyphs side by side.
static void scaleToPitch(wxDC& dc, wxFont& font, float pitchPixels)
{
    // A run of characters measures the advance finer than one pixel.
    const wxString run(wxT('0'), 100);
    const double wanted = 100.0 * pitchPixels;
    double points = font.GetFractionalPointSize();
    for (int round = 0; round < 4 && wanted > 0; round++) {
        const wxCoord width = dc.GetTextExtent(run).x;
        // The run has 100 characters, so a miss under 10 pixels is under a tenth of a pixel each.
        // A width of zero stops here, before the division below.
        if (width <= 0 || std::abs(width - wanted) < 10)
            break;
        // At 300 pixels per inch a pitch of 0.1 inch wants 3000 pixels; a run 2580 wide grows the
        // size by 3000 / 2580, about 1.16. Hinting can make widths uneven, hence the further
        // rounds.
        points *= wanted / width;
        font.SetFractionalPointSize(points);
        dc.SetFont(font);
    }
}

// Builds the font of these attributes on the device and measures it.
static void buildAndMeasure(wxDC& dc, float px, float py, const FontAttributes& attributes, BuiltPrinterFont* font)
{
    FontSize size;
    // The casts drop fractions: at 203 pixels per inch a pitch of 0.1 inch becomes 20, not 20.3.
    // For fixed-pitch faces scaleToPitch then works from the unrounded pitch.
    setSizing(&size, static_cast<int32_t>(attributes.pitch * px), static_cast<int32_t>(attributes.height * py),
              FONT_SIZEGLYPH | FONT_NOWIDTH | FONT_MAX);
    const TypefaceEntry* entry = attributes.findTypeface(attributes.typeface);
    const int family = entry ? entry->family : wxFONTFAMILY_DEFAULT;
    // A face the system lacks is left to the family: the line printer face
    // stays fixed-pitch and a roman face roman, where the font library's
    // last resort would be a proportional sans-serif face.
    wxString face;
    if (entry && entry->faceName && osFontFaceAvailable(entry->faceName))
        face = bytesToWx(entry->faceName);
    // There are two weights: a positive stroke weight prints as bold, however large. The text
    // extents below measure the font selected on the device, not one passed to them.
    wxFont* made = createWxFont(dc, size, family, attributes.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL,
                                attributes.bold || attributes.strokeWeight > 0 ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL,
                                false, face, wxFONTENCODING_DEFAULT);
    font->fixedPitch = measureNarrowWide(dc);
    if (font->fixedPitch)
        scaleToPitch(dc, *made, attributes.pitch * px);
    font->font = *made;
    delete made;
    wxCoord width = 0, textHeight = 0, fontDescent = 0, leading = 0;
    dc.GetTextExtent("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234567890",
                     &width, &textHeight, &fontDescent, &leading);
    // Dividing by the resolution gives inches, like the rest of the page state: 40 pixels at 300
    // per inch are 0.133.
    font->ascent = static_cast<float>(dc.GetCharHeight() + leading - fontDescent) / py;
    font->descent = static_cast<float>(fontDescent) / py;
    wxCoord blank = 0, blankHeight = 0;
    dc.GetTextExtent(" ", &blank, &blankHeight);
    font->blankWidth = static_cast<float>(blank) / px;
    // Unlike the measurements above, this one stays in device pixels.
    font->charWidth = dc.GetCharWidth();
}

// What tells one built font from another on a device.
static std::string builtFontKey(const FontAttributes& attributes, float px, float py)
{
    const TypefaceEntry* entry = attributes.findTypeface(attributes.typeface);
    char key[160];
    // %a writes floats exactly, so close pitches don't share a key. Whatever buildAndMeasure reads
    // must be in the key, or the cache hands out the wrong font. Typefaces 3 and 4099, with the
    // same family and face, rightly share one.
    snprintf(key, sizeof key, "%a %a %a %a %d %d %d ", static_cast<double>(attributes.pitch),
             static_cast<double>(attributes.height), static_cast<double>(px), static_cast<double>(py),
             attributes.italic ? 1 : 0, attributes.bold || attributes.strokeWeight > 0 ? 1 : 0,
             entry ? entry->family : wxFONTFAMILY_DEFAULT);
    return std::string(key) + (entry && entry->faceName ? entry->faceName : "");
}

void FontAttributes::buildPrinterFont(wxDC& dc, float px, float py)
{
    // px and py are not compared here: a font already built is kept for its device until a change
    // marks it.
    if (!fontToRebuild && deviceFont) {
        dc.SetFont(*deviceFont);
        return;
    }
    const std::string key = fontCache ? builtFontKey(*this, px, py) : std::string();
    BuiltPrinterFont* found = fontCache ? fontCache->find(key) : nullptr;
    std::unique_ptr<BuiltPrinterFont> alone;
    if (!found) {
        if (fontCache) {
            found = fontCache->add(key);
        } else {
            // Without a cache the measurements live just for this call; what is needed later is
            // copied out below.
            alone.reset(new BuiltPrinterFont);
            found = alone.get();
        }
        buildAndMeasure(dc, px, py, *this, found);
    }
    dropDeviceFont();
    // The object owns a separate wxFont, so dropping it leaves the cache's entry intact.
    deviceFont = new wxFont(found->font);
    built = fontCache ? found : nullptr;
    fontToRebuild = false;
    dc.SetFont(*deviceFont);
    fixedPitch = found->fixedPitch;
    ascent = found->ascent;
    descent = found->descent;
    // A fixed-pitch face was scaled to the pitch, so the pitch itself is the advance; a
    // proportional one advances by its blank.
    if (advanceFollowsFont)
        advanceInches = fixedPitch ? pitch : found->blankWidth;
}

// ---- fill patterns -------------------------------------------------------------------

int shadingGrey(int percent)
{
    if (percent < 0)
        percent = 0;
    if (percent > 100)
        percent = 100;
    // Integer division rounds the subtracted part down: 50 % gives 255 - 127 = 128, 0 % white and
    // 100 % black.
    return 255 - percent * 255 / 100;
}

PrintPattern::~PrintPattern()
{
    delete brush;
}

void PrintPattern::clear()
{
    number = 0;
    type = 0;
    delete brush;
    brush = nullptr;
}

void PrintPattern::selectFillBrush(wxDC& dc, int fillType)
{
    if (fillType == 5) {
        // A pattern type outside 0 to 4 keeps the current brush. Types 3 and 4 both end in the
        // hatch case.
        if (type < 0 || type > 4)
            return;
        fillType = type == 4 ? 3 : type;
    }
    wxBrush* chosen = nullptr;
    switch (fillType) {
    case 0: chosen = new wxBrush(wxColour(0, 0, 0)); break;
    case 1: chosen = new wxBrush(wxColour(255, 255, 255)); break;
    case 2: {
        const unsigned char grey = static_cast<unsigned char>(shadingGrey(number));
        chosen = new wxBrush(wxColour(grey, grey, grey));
        break;
    }
    case 3:
    case 4: {
        static const wxBrushStyle HATCHES[] = {wxBRUSHSTYLE_HORIZONTAL_HATCH, wxBRUSHSTYLE_VERTICAL_HATCH,
                                               wxBRUSHSTYLE_FDIAGONAL_HATCH, wxBRUSHSTYLE_BDIAGONAL_HATCH,
                                               wxBRUSHSTYLE_CROSS_HATCH, wxBRUSHSTYLE_CROSSDIAG_HATCH};
        // Hatch numbers count from 1, so 3 picks the third style, the forward diagonal; a number
        // outside 1 to 6 fills solid black.
        const wxBrushStyle style = number >= 1 && number <= 6 ? HATCHES[number - 1] : wxBRUSHSTYLE_SOLID;
        chosen = new wxBrush(wxColour(0, 0, 0), style);
        break;
    }
    default: return;
    }
    // The old brush is deleted once a new one exists; the early returns above leave it in place.
    delete brush;
    brush = chosen;
    dc.SetBrush(*brush);
}

// ---- page state ----------------------------------------------------------------------

void PrinterState::setPageSize(int orientation, float width, float height)
{
    const bool landscape = orientation == 2;
    // Width and height are given for portrait: 8.5 by 11 with orientation 2 gives a page 11 wide
    // and 8.5 high.
    geometry.pageWidth = landscape ? height : width;
    geometry.pageHeight = landscape ? width : height;
    geometry.leftOffset = geometry.rightOffset = landscape ? 0.2f : 0.25f;
    geometry.topOffset = geometry.bottomOffset = 0;
    // Margins and registration set earlier are overwritten, and the cursor does not move until
    // homePosition is called.
    geometry.leftMargin = geometry.rightMargin = 0;
    geometry.topMargin = geometry.bottomMargin = 0.5f;
    geometry.horizontalRegistration = geometry.verticalRegistration = 0;
}

// Geometry, cursor, units and page number survive this reset; saved positions are forgotten by
// emptying the stack.
void PrinterState::resetPrinterState()
{
    skipToReset = false;
    fontHeaderSkip = characterSkip = 0;
    perforationSkip = true;
    lineTermination = 0;
    lineSpacing = 1.0f / 6;
    font.resetFontAttributes();
    pattern.clear();
    sourceTransparency = patternTransparency = 0;
    boxTop = boxBottom = boxActive = shadeActive = false;
    stackDepth = 0;
    colour = wxColour(0, 0, 0);
    justification = JUSTIFY_LEFT;
    pendingWidth = 0;
}

void PrinterState::initialisePrinterState()
{
    resetPrinterState();
    horizontalUnits = verticalUnits = 300;
    horizontalRaster = verticalRaster = 75;
    // This must follow the reset, which restores the line spacing: with a top margin of 0.5 the
    // baseline is 0.5 + 0.75 / 6 = 0.625 inch.
    homePosition();
    pageBegunAutomatically = true;
    pageNumber = 1;
}

void PrinterState::homePosition()
{
    x = 0;
    pendingWidth = 0;
    y = firstBaseline();
    pageHasContent = false;
    newPageBegun = true;
}

bool PrinterState::ejectPage(bool automatic)
{
    bool begun = false;
    if (pageHasContent || (!automatic && !pageBegunAutomatically)) {
        pageNumber++;
        homePosition();
        begun = true;
    }
    // Recorded even when no page was begun: on an empty automatic page the first explicit eject
    // just claims the page, and a second one moves on, leaving it blank.
    pageBegunAutomatically = automatic;
    return begun;
}

// Whatever box cells owed is owed to text on their own line: a line that
// starts again at the margin starts owing nothing, so the rules of every row
// of a boxed table stand where those of its first row stand.
void PrinterState::carriageReturn()
{
    x = geometry.leftMargin;
    pendingWidth = 0;
    // Termination 1 adds a line feed to a return, 2 adds a return to a line feed, and 3 does both,
    // so a return and line feed pair then moves down two lines.
    if (lineTermination == 1 || lineTermination == 3)
        y += lineSpacing;
}

void PrinterState::lineFeed()
{
    if (lineTermination == 2 || lineTermination == 3) {
        x = geometry.leftMargin;
        pendingWidth = 0;
    }
    // No page end is checked here; y may run past the paper, and ejecting is left to the caller.
    y += lineSpacing;
}

void PrinterState::pushPosition()
{
    // A push onto a full stack is dropped, so the next pop returns the last position that did fit.
    if (stackDepth >= PRINT_POSITION_STACK)
        return;
    savedX[stackDepth] = x;
    savedY[stackDepth] = y;
    stackDepth++;
}

void PrinterState::popPosition()
{
    // Popping an empty stack leaves the cursor where it is. pendingWidth is neither saved nor
    // restored.
    if (stackDepth == 0)
        return;
    stackDepth--;
    x = savedX[stackDepth];
    y = savedY[stackDepth];
}

void PrinterState::setHorizontalPosition(float d)
{
    // x counts from the logical page, so with an offset of 0.25 a position of 1 inch is stored as
    // 0.75; deviceX adds the offset back.
    x = d - geometry.leftOffset;
}

void PrinterState::setVerticalPosition(float d)
{
    y = d - geometry.topOffset;
}

// Positions far off the page (a data-driven cursor move) are held to what
// an int can carry rather than overflowing the conversion.
static int truncatedPixels(double value)
{
    // Written as a negated test so that NaN, which fails every comparison, is caught here too. The
    // limit of 1e9 also leaves room in an int for the callers to subtract their origin.
    if (!(value > -1e9))
        return -1000000000;
    if (value > 1e9)
        return 1000000000;
    return static_cast<int>(value);
}

int PrinterState::deviceX(float inches, float px, int ox) const
{
    // The origin comes off after truncation, in whole pixels: 0.75 inch plus an offset of 0.25 at
    // 300 per inch is 300, less an origin of 50 gives 250.
    return truncatedPixels((static_cast<double>(inches) + geometry.leftOffset + geometry.horizontalRegistration) * px) -
           ox;
}

int PrinterState::deviceY(float inches, float py, int oy) const
{
    return truncatedPixels((static_cast<double>(inches) + geometry.topOffset + geometry.verticalRegistration) * py) -
           oy;
}

void PositionPrinterState::resetPageState()
{
    // The base reset covers page and cursor; the counters below restart the reading of the job's
    // data from its beginning.
    initialisePrinterState();
    findCursor = 0;
    parsePosition = 0;
    textCount = 0;
}
