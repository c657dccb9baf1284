// nwprinting_test.cpp - the native print job: printed data laid out on
// pages, escape sequences and mark-up words interpreted, the pages drawn
// as PostScript (checked through ghostscript and poppler: the text, its
// positions, the pixels of boxes and fills) and into a memory bitmap, and a
// bounded fuzz run of random data through the layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <wx/bitmap.h>
#include <wx/cmndata.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "core/errors.h"
#include "core/zvalloc.h"
#include "interp/remotecalls.h"
#include "link/fieldsconfig.h"
#include "print/nwprinting.h"
#include "support/testsupport.h"

namespace {

const std::string ESC = "\x1b";

// A native job on the default settings (letter, portrait) whose pages are
// kept rather than sent to a printer.
class KeptJob : public NWPrinting {
public:
    KeptJob() : NWPrinting(1, "test") { useDefaultPrinter(); }
    int outputPages() override { return 0; }
    int lay(const std::string& bytes)
    {
        char* copy = static_cast<char*>(ZV_MALLOC(bytes.size() + 1));
        memcpy(copy, bytes.data(), bytes.size());
        return printBuffer(copy, static_cast<int>(bytes.size()));
    }
};

// OPTION 32 (unsupported escapes print) or 55 (fixed-pitch characters
// placed one by one) in force for one test.
class OptionOn {
public:
    OptionOn(FieldsConfig& config, uint8_t FieldsConfig::*option) : config(config), option(option), saved(config.*option)
    {
        config.*option = 1;
    }
    ~OptionOn() { config.*option = saved; }

private:
    FieldsConfig& config;
    uint8_t FieldsConfig::*option;
    uint8_t saved;
};

struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;   // points from the page's top-left corner
    int page;
};

std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    for (size_t at = line.find_first_not_of(' '); at != std::string::npos; at = line.find_first_not_of(' ', at)) {
        const size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return words;
}

double attribute(const std::string& line, const std::string& name)
{
    const size_t at = line.find(name + "=\"");
    return at == std::string::npos ? -1 : atof(line.c_str() + at + name.size() + 2);
}

// A job's pages as PostScript turned into a PDF, with its words and their
// boxes, its text as laid out, and its pages as grey pictures.
class RenderedJob {
public:
    explicit RenderedJob(KeptJob& job)
    {
        std::string document;
        EXPECT_EQ(job.renderPostScript(&document, 1, job.pageCount), 0);
        writeFile(dir.file("job.ps"), document);
        ProcessResult r = runProcess({"/usr/bin/ps2pdf", "job.ps", "job.pdf"}, dir.path(), "", 60);
        EXPECT_EQ(r.exitCode, 0) << r.standardError;
        r = runProcess({"/usr/bin/pdftotext", "-layout", "job.pdf", "-"}, dir.path(), "", 60);
        layout = r.standardOutput;
        r = runProcess({"/usr/bin/pdftotext", "-bbox", "job.pdf", "-"}, dir.path(), "", 60);
        int page = 0;
        for (const std::string& line : splitLines(r.standardOutput)) {
            if (line.find("<page ") != std::string::npos)
                page++;
            const size_t open = line.find("<word ");
            if (open == std::string::npos)
                continue;
            const size_t start = line.find('>', open) + 1;
            words.push_back({line.substr(start, line.find("</word>") - start), attribute(line, "xMin"),
                             attribute(line, "yMin"), attribute(line, "xMax"), attribute(line, "yMax"), page});
        }
        r = runProcess({"/usr/bin/pdffonts", "job.pdf"}, dir.path(), "", 60);
        fonts = r.standardOutput;
    }

    const Word* word(const std::string& text) const
    {
        for (const Word& w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    }

    // Page 1 at 300 pixels per inch, grey.
    wxImage picture()
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        ProcessResult r = runProcess({"/usr/bin/pdftoppm", "-r", "300", "-gray", "-f", "1", "-l", "1", "-png",
                                      "-singlefile", "job.pdf", "page"},
                                     dir.path(), "", 60);
        EXPECT_EQ(r.exitCode, 0) << r.standardError;
        wxImage image;
        EXPECT_TRUE(image.LoadFile(dir.file("page.png"), wxBITMAP_TYPE_PNG));
        return image;
    }

    TempDir dir;
    std::string layout, fonts;
    std::vector<Word> words;
};

// The rows of a band of the picture whose pixels from x0 to x1 (inches on
// the paper) are all dark.
std::vector<int> darkRows(const wxImage& image, double top, double bottom, double x0, double x1)
{
    std::vector<int> rows;
    for (int row = static_cast<int>(top * 300); row < static_cast<int>(bottom * 300); row++) {
        bool dark = true;
        for (int column = static_cast<int>(x0 * 300); column < static_cast<int>(x1 * 300) && dark; column++)
            dark = image.GetRed(column, row) < 100;
        if (dark)
            rows.push_back(row);
    }
    return rows;
}

int countInRange(const wxImage& image, double left, double top, double right, double bottom, int low, int high)
{
    int count = 0;
    for (int row = static_cast<int>(top * 300); row < static_cast<int>(bottom * 300); row++)
        for (int column = static_cast<int>(left * 300); column < static_cast<int>(right * 300); column++) {
            const int grey = image.GetRed(column, row);
            count += grey >= low && grey <= high;
        }
    return count;
}

}  // namespace

TEST(WxNativeLayout, FormFeedsMakeThePagesTheyShould)
{
    struct Case {
        std::string data;
        int pages;
    };
    const Case cases[] = {
        {"\f", 0},
        {"A\fB", 2},
        {"A\f\fB", 3},
        {"A\r\n\f", 1},
        {"", 0},
    };
    for (const Case& c : cases) {
        KeptJob job;
        ASSERT_EQ(job.lay(c.data), 0);
        EXPECT_EQ(job.pageCount, c.pages) << c.data;
    }
}

TEST(WxNativeLayout, TextPastTheBottomMarginBreaksThePage)
{
    std::string data;
    for (int line = 0; line < 70; line++)
        data += "LINE " + std::to_string(line) + "\r\n";
    KeptJob job;
    ASSERT_EQ(job.lay(data), 0);
    // 11 in less two half-inch margins at six lines per inch: 60 lines a page.
    EXPECT_EQ(job.pageCount, 2);
    RenderedJob rendered(job);
    ASSERT_NE(rendered.word("59"), nullptr);
    EXPECT_EQ(rendered.word("59")->page, 1);
    EXPECT_EQ(rendered.word("60")->page, 2);
    EXPECT_NEAR(rendered.word("60")->yMax, rendered.word("0")->yMax, 1);
}

TEST(WxNativeLayout, OrientationAndPaperAreTakenOnceAndRestartTheLayout)
{
    KeptJob job;
    ASSERT_EQ(job.lay(ESC + "&l1o2A" + "TEXT" + ESC + "&l0O" + ESC + "&l26A"), 0);
    EXPECT_EQ(job.settings->GetOrientation(), wxLANDSCAPE);
    EXPECT_EQ(job.settings->GetPaperId(), wxPAPER_LETTER);
    EXPECT_FLOAT_EQ(job.state->geometry.pageWidth, 11);
    EXPECT_FLOAT_EQ(job.state->geometry.leftOffset, 0.2f);
    // The restarted pass gathered the text once.
    EXPECT_EQ(job.findText(), "TEXT");
}

TEST(WxNativeLayout, UnsupportedSequencesFailUnlessOption32)
{
    {
        KeptJob job;
        EXPECT_EQ(job.lay("A" + ESC + "*c100A" + "B"), ERR_ESCAPE_UNSUPPORTED);
        EXPECT_EQ(job.lay("A" + ESC + "(s3"), ERR_ESCAPE_UNSUPPORTED);
        // Mark-up words are lower case: this is the escape code "B".
        EXPECT_EQ(job.lay(ESC + "BEGIN_BOX"), ERR_ESCAPE_UNSUPPORTED);
        EXPECT_EQ(job.lay(ESC + "%1X"), ERR_ESCAPE_JOB_LANGUAGE);
    }
    OptionOn option32(Clientfieldsconfig, &FieldsConfig::suppressEscapeError);
    KeptJob job;
    EXPECT_EQ(job.lay("A" + ESC + "*c100A" + "B"), 0);
    EXPECT_EQ(job.findText(), "AB");
    EXPECT_EQ(job.pageCount, 1);
    // Without an ending letter the sequence fails whatever the option says.
    EXPECT_EQ(job.lay("A" + ESC + "(s3"), ERR_ESCAPE_UNSUPPORTED);
}

TEST(WxNativeLayout, AJobLanguageSectionIsSkippedToTheReset)
{
    KeptJob job;
    ASSERT_EQ(job.lay("BEFORE" + ESC + "%-12345X@PJL ENTER\r\n@PJL SET\r\n" + ESC + "EAFTER"), 0);
    EXPECT_EQ(job.findText(), "BEFOREAFTER");
    EXPECT_FALSE(job.state->font.bold);
}

TEST(WxNativeLayout, CursorMovesFollowThePitchTheUnitsAndTheStack)
{
    struct Case {
        std::string data;
        float x, y;
    };
    const float top = 0.625f, line = 1.0f / 6;
    const Case cases[] = {
        {ESC + "&a10C", 1.0f, top},
        {ESC + "&a5C" + ESC + "&a+10C", 1.5f, top},
        {ESC + "&a720H", 1.0f, top},
        {ESC + "&a3R", 0, top + 3 * line},
        {ESC + "&a-1R", 0, top - line},
        {ESC + "*p300x150Y", 1.0f, 0.5f + 0.5f},
        {ESC + "&u600D" + ESC + "*p300X", 0.5f, top},
        {ESC + "&a10C" + ESC + "&f0S" + ESC + "&a20C" + ESC + "&f1S", 1.0f, top},
        {ESC + "position='1.5,2'", 1.25f, 2},
        {ESC + "position='1.5,2'" + ESC + "position='+0.5'", 1.75f, 2},
        {ESC + "position='1.5,2'" + ESC + "position='-0.5,+1'", 0.75f, 3},
        {"AB\t", 0.8f, top},
        {ESC + "&l0D" + ESC + "(s0H" + ESC + "&k-2H" + ESC + "&u0D" + ESC + "&l-4C" + "AB\t\n", 0.8f, top + line},
    };
    for (const Case& c : cases) {
        KeptJob job;
        ASSERT_EQ(job.lay(c.data), 0) << c.data;
        // The final automatic page break homes the cursor when the page has
        // text; these pages have none but the tab's.
        if (job.pageCount == 0) {
            EXPECT_NEAR(job.state->x, c.x, 1e-4) << c.data;
            EXPECT_NEAR(job.state->y, c.y, 1e-4) << c.data;
        }
    }
}

TEST(WxNativeLayout, DivisorsOfZeroOrLessAreIgnored)
{
    KeptJob job;
    ASSERT_EQ(job.lay(ESC + "&l0D" + ESC + "&l-6D" + ESC + "&l0C" + ESC + "(s0H" + ESC + "(s-10H" + ESC + "&k0H" +
                      ESC + "&u0D" + ESC + "&u-300D"),
              0);
    EXPECT_FLOAT_EQ(job.state->lineSpacing, 1.0f / 6);
    EXPECT_FLOAT_EQ(job.state->font.pitch, 0.1f);
    EXPECT_TRUE(job.state->font.advanceFollowsFont);
    EXPECT_FLOAT_EQ(job.state->horizontalUnits, 300);
    EXPECT_FLOAT_EQ(job.state->verticalUnits, 300);
}

TEST(WxNativeLayout, DataSkipsStayInsideTheData)
{
    struct Case {
        std::string data;
        std::string text;
    };
    const Case cases[] = {
        {ESC + "(s3WabcXYZ", "XYZ"},
        {ESC + ")s2WabXYZ", "XYZ"},
        {ESC + "(s99999WXYZ", ""},
        {ESC + ")s2147483647W" + "XYZ", ""},
        {"AB" + ESC + ")s-5WXYZ", "ABXYZ"},
        {"AB" + ESC + "(s-99999999999WXYZ", "ABXYZ"},
    };
    for (const Case& c : cases) {
        KeptJob job;
        ASSERT_EQ(job.lay(c.data), 0) << c.data;
        EXPECT_EQ(job.findText(), c.text) << c.data;
    }
}

TEST(WxNativeLayout, MarkupWordsSetTheBoxShadeAndColour)
{
    struct Case {
        std::string word;
        bool top, bottom, active;
    };
    const Case cases[] = {
        {"begin_boxtop", true, false, true},
        {"begin_boxbottom", false, true, true},
        {"begin_box", true, true, true},
        {"begin_verticals", false, false, true},
        {"begin_box" + ESC + "end_box", false, false, false},
    };
    for (const Case& c : cases) {
        KeptJob job;
        ASSERT_EQ(job.lay(ESC + c.word), 0);
        EXPECT_EQ(job.state->boxTop, c.top) << c.word;
        EXPECT_EQ(job.state->boxBottom, c.bottom) << c.word;
        EXPECT_EQ(job.state->boxActive, c.active) << c.word;
    }
    KeptJob job;
    ASSERT_EQ(job.lay(ESC + "color='#12AB3F'" + ESC + "begin_shade"), 0);
    EXPECT_EQ(job.state->colour, wxColour(0x12, 0xAB, 0x3F));
    EXPECT_TRUE(job.state->shadeActive);
    EXPECT_EQ(job.lay(ESC + "color='#ff0000'"), ERR_MARKUP_COLOUR);
    EXPECT_EQ(job.lay(ESC + "color='#FF00001'"), ERR_MARKUP_COLOUR);
    EXPECT_EQ(job.lay(ESC + "position='1"), ERR_PRINTER_SETTINGS);
    EXPECT_EQ(job.lay(ESC + "picture='1,2'"), ERR_MARKUP_PICTURE);
    EXPECT_EQ(job.lay(ESC + "picture='1,2,:/no/such/picture.png'"), ERR_MARKUP_PICTURE);
    ASSERT_EQ(job.lay(ESC + "font='No Such Face'X"), 0);
    EXPECT_EQ(job.state->font.typeface, -1);
    EXPECT_STREQ(job.state->font.findTypeface(-1)->faceName, "No Such Face");
    ASSERT_EQ(job.lay(ESC + "tray='4'" + ESC + "tray='2'" + ESC + "media='7'"), 0);
    EXPECT_EQ(job.getTray(), 4);
    EXPECT_EQ(job.getMedia(), 7);
}

TEST(WxNativeLayout, APageOfStyledTextPrintsWhereThePartsPlaceIt)
{
    const std::string data =
        "PLAIN " + ESC + "EBOLD" + ESC + "F " + ESC + "4ITALIC" + ESC + "5\r\n" +
        ESC + "begin_boxBOXED" + ESC + "end_box\r\n" +
        ESC + "*c20G" + ESC + "begin_shadeSHADED" + ESC + "end_shade\r\n" +
        ESC + "begin_verticalsA|B" + ESC + "end_box\r\n" +
        ESC + "(s16602T" + ESC + "&a40C" + ESC + "right_justifyRIGHT TEXT\r" + ESC + "left_justify\n" +
        ESC + "&a40C" + ESC + "centerMIDDLE TEXT\r" + ESC + "left_justify\n" +
        ESC + "(s16901TTIMES\r\n" +
        "\fPAGE TWO";
    KeptJob job;
    ASSERT_EQ(job.lay(data), 0);
    EXPECT_EQ(job.pageCount, 2);
    RenderedJob rendered(job);
    std::vector<std::string> lines = splitLines(rendered.layout);
    ASSERT_GE(lines.size(), 7u) << rendered.layout;
    EXPECT_EQ(splitWords(lines[0]), (std::vector<std::string>{"PLAIN", "BOLD", "ITALIC"}));
    EXPECT_EQ(splitWords(lines[1]), std::vector<std::string>{"BOXED"});
    EXPECT_NE(rendered.layout.find("\fPAGE TWO"), std::string::npos) << rendered.layout;
    // Baselines a sixth of an inch apart from 0.625 in; the text a quarter
    // inch in from the paper's edge.
    const Word* plain = rendered.word("PLAIN");
    ASSERT_NE(plain, nullptr);
    EXPECT_NEAR(plain->xMin, 18, 1.5);
    EXPECT_NEAR(rendered.word("BOXED")->yMax - plain->yMax, 12, 1);
    EXPECT_NEAR(rendered.word("BOLD")->xMin, 18 + 6 * 7.2, 1.5);
    // Fixed pitch: ten characters an inch.
    EXPECT_NEAR(rendered.word("ITALIC")->xMin, 18 + 11 * 7.2, 1.5);
    EXPECT_NEAR(rendered.word("ITALIC")->xMax, 18 + 17 * 7.2, 3);
    // A right-justified span ends where its ten characters end at the
    // pitch (column 50); a centred one of eleven is centred on column 45.5.
    EXPECT_NEAR(rendered.word("TEXT")->xMax, 18 + 5.0 * 72, 2);
    const Word* middle = rendered.word("MIDDLE");
    ASSERT_NE(middle, nullptr);
    double middleEnd = 0;
    for (const Word& w : rendered.words)
        if (w.text == "TEXT" && w.yMin > middle->yMin - 1 && w.yMin < middle->yMin + 1)
            middleEnd = w.xMax;
    EXPECT_NEAR((middle->xMin + middleEnd) / 2, 18 + 4.55 * 72, 2);
    EXPECT_NE(rendered.fonts.find("Bold"), std::string::npos) << rendered.fonts;
    // Arial and Times New Roman are the font library's faces for those
    // names, not its last resort.
    EXPECT_EQ(rendered.fonts.find("DejaVu"), std::string::npos) << rendered.fonts;
    EXPECT_EQ(splitLines(rendered.fonts).size(), 6u) << rendered.fonts;

    wxImage page = rendered.picture();
    ASSERT_TRUE(page.IsOk());
    // The box: a line over and under BOXED (0.25 to 0.75 in), a line
    // spacing apart, and no further.
    const double boxedBaseline = 0.625 + 1.0 / 6;
    std::vector<int> rows = darkRows(page, boxedBaseline - 0.25, boxedBaseline + 0.15, 0.26, 0.74);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_NEAR(rows.back() - rows.front(), 50, 4);
    EXPECT_TRUE(darkRows(page, boxedBaseline - 0.25, boxedBaseline + 0.15, 0.80, 0.85).empty());
    // The shade: 20 % grey (204) behind SHADED, 0.6 in wide, and white beyond.
    const double shadedBaseline = 0.625 + 2.0 / 6;
    const int grey = countInRange(page, 0.26, shadedBaseline - 0.12, 0.84, shadedBaseline + 0.02, 196, 212);
    EXPECT_GT(grey, 0.5 * 0.58 * 0.14 * 300 * 300);
    EXPECT_EQ(countInRange(page, 0.9, shadedBaseline - 0.12, 1.3, shadedBaseline + 0.02, 0, 250), 0);
    // The vertical rule after A: a dark column a line spacing high.
    const double ruleBaseline = 0.625 + 3.0 / 6;
    int ruleRows = 0;
    for (int row = static_cast<int>((ruleBaseline - 0.2) * 300); row < static_cast<int>((ruleBaseline + 0.1) * 300); row++) {
        bool dark = false;
        for (int column = static_cast<int>(0.35 * 300); column <= static_cast<int>(0.354 * 300); column++)
            dark = dark || page.GetRed(column, row) < 100;
        ruleRows += dark;
    }
    EXPECT_NEAR(ruleRows, 50, 4);
}

namespace {

// The columns (pixels at 300 an inch) where dark runs of the picture's row
// begin, from x0 to x1 inches.
std::vector<int> darkRunStarts(const wxImage& image, double y, double x0, double x1)
{
    std::vector<int> starts;
    const int row = static_cast<int>(y * 300);
    bool inRun = false;
    for (int column = static_cast<int>(x0 * 300); column < static_cast<int>(x1 * 300); column++) {
        const bool dark = image.GetRed(column, row) < 100;
        if (dark && !inRun)
            starts.push_back(column);
        inRun = dark;
    }
    return starts;
}

// The first row (pixels) from top to bottom inches in which the column is dark; -1 when none.
int firstDarkRow(const wxImage& image, int column, double top, double bottom)
{
    for (int row = static_cast<int>(top * 300); row < static_cast<int>(bottom * 300); row++)
        if (image.GetRed(column, row) < 100)
            return row;
    return -1;
}

}  // namespace

// A boxed table of blank cells: its rules stand in the same columns on every
// row, the first row after begin_box and after position= among them, and
// the job's first rule starts where the box's top line does.
TEST(WxNativeLayout, EveryRowOfABoxedTableHasItsRulesInTheSameColumns)
{
    const std::string row = "|   |   |\r\n";
    const std::string data = ESC + "begin_box" + row + row + row + ESC + "position='0.25,2.125'" + row + row +
                             ESC + "end_box";
    KeptJob job;
    ASSERT_EQ(job.lay(data), 0);
    RenderedJob rendered(job);
    wxImage page = rendered.picture();
    ASSERT_TRUE(page.IsOk());
    // Half a line above each baseline: rules only, the box lines lie above
    // and below.
    const double baselines[] = {0.625, 0.625 + 1.0 / 6, 0.625 + 2.0 / 6, 2.125, 2.125 + 1.0 / 6};
    const std::vector<int> first = darkRunStarts(page, baselines[0] - 1.0 / 24, 0.2, 1.5);
    ASSERT_EQ(first.size(), 3u);
    // The first rule at the margin, a quarter inch in; the others four
    // characters (0.4 in) apart.
    EXPECT_NEAR(first[0], 75, 2);
    EXPECT_NEAR(first[1] - first[0], 120, 2);
    EXPECT_NEAR(first[2] - first[1], 120, 2);
    for (double baseline : baselines) {
        const std::vector<int> rules = darkRunStarts(page, baseline - 1.0 / 24, 0.2, 1.5);
        ASSERT_EQ(rules.size(), first.size()) << baseline;
        for (size_t k = 0; k < rules.size(); k++)
            EXPECT_NEAR(rules[k], first[k], 1) << "row at " << baseline << " in, rule " << k;
    }
    // The first rule and the top line between it and the next rule start on
    // the same pixel row.
    const int ruleTop = firstDarkRow(page, first[0] + 1, 0.3, 0.7);
    const int lineTop = firstDarkRow(page, (first[0] + first[1]) / 2, 0.3, 0.7);
    ASSERT_GE(ruleTop, 0);
    EXPECT_NEAR(ruleTop, lineTop, 1);
}

// A NUL byte in a printed line takes a cell as a blank does: the text
// after it prints, in the fixed-pitch default face at its column and in a
// proportional face beyond the text before it.
TEST(WxNativeLayout, TextAfterANulByteStillPrints)
{
    const std::string nul(1, '\0');
    const std::string data = "NUL" + nul + "BYTE\r\n" + "AB" + nul + nul + "CD\r\n" + ESC + "(s16602TWIDE" + nul +
                             "FACE\r\n";
    KeptJob job;
    ASSERT_EQ(job.lay(data), 0);
    RenderedJob rendered(job);
    const Word* byte = rendered.word("BYTE");
    ASSERT_NE(byte, nullptr) << rendered.layout;
    EXPECT_NEAR(byte->xMin, 18 + 4 * 7.2, 1.5);
    ASSERT_NE(rendered.word("CD"), nullptr) << rendered.layout;
    EXPECT_NEAR(rendered.word("CD")->xMin, 18 + 4 * 7.2, 1.5);
    const Word* wide = rendered.word("WIDE");
    const Word* face = rendered.word("FACE");
    ASSERT_NE(wide, nullptr) << rendered.layout;
    ASSERT_NE(face, nullptr) << rendered.layout;
    EXPECT_GT(face->xMin, wide->xMax);
}

TEST(WxNativeLayout, ARectangleFillIsDrawnAtTheCursor)
{
    KeptJob job;
    ASSERT_EQ(job.lay(ESC + "&a10C" + ESC + "*p900Y" + ESC + "*c300h150v0P" + ESC + "*c20g144h144v2P"), 0);
    EXPECT_EQ(job.pageCount, 1);
    RenderedJob rendered(job);
    wxImage page = rendered.picture();
    ASSERT_TRUE(page.IsOk());
    // Black from (1.25, 3.5) in, 300/720 by 150/720 in.
    const double left = 1.25, top = 3.5, width = 300.0 / 720, height = 150.0 / 720;
    EXPECT_EQ(countInRange(page, left + 0.22, top + 0.01, left + width - 0.01, top + height - 0.01, 0, 60),
              countInRange(page, left + 0.22, top + 0.01, left + width - 0.01, top + height - 0.01, 0, 255));
    // The 20 % fill over it combines with it: black stays black; the grey
    // shows where the black was not.
    EXPECT_GT(countInRange(page, left + 0.01, top + 0.01, left + 0.19, top + 0.19, 0, 60), 0);
    EXPECT_EQ(countInRange(page, left + 0.01, top + height + 0.01, left + 0.19, top + 0.19, 196, 212),
              countInRange(page, left + 0.01, top + height + 0.01, left + 0.19, top + 0.19, 0, 255));
    EXPECT_EQ(countInRange(page, left + width + 0.02, top, left + width + 0.3, top + height, 0, 250), 0);
}

TEST(WxNativeLayout, OptionFiftyFivePlacesEachCharacterAtTheAdvance)
{
    OptionOn option55(fieldsconfig, &FieldsConfig::nwpAlignChars);
    KeptJob job;
    ASSERT_EQ(job.lay("ABCDEFGHIJ KLMNOP"), 0);
    RenderedJob rendered(job);
    const Word* second = rendered.word("KLMNOP");
    ASSERT_NE(second, nullptr) << rendered.layout;
    EXPECT_NEAR(second->xMin, 18 + 11 * 7.2, 1);
    EXPECT_NEAR(second->xMax, 18 + 17 * 7.2, 3);
}

TEST(WxNativeLayout, PagesDrawnIntoABitmapMatchThePrintedOnes)
{
    KeptJob job;
    ASSERT_EQ(job.lay("ONE\fTWO\fTHREE"), 0);
    ASSERT_EQ(job.pageCount, 3);
    // A bitmap at 100 pixels an inch; the pages asked for in any order.
    for (int page : {3, 1, 2}) {
        wxBitmap bitmap(850, 1100);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        job.renderPage(dc, true, 100, 100, 720, 720, 0, 0, page);
        dc.SelectObject(wxNullBitmap);
        wxImage image = bitmap.ConvertToImage();
        int dark = 0, left = 850, top = 1100;
        for (int row = 0; row < 1100; row++)
            for (int column = 0; column < 850; column++)
                if (image.GetRed(column, row) < 128) {
                    top = std::min(top, row);
                    dark++;
                    left = std::min(left, column);
                }
        EXPECT_GT(dark, 40) << page;
        // A quarter inch in; the first baseline 0.625 in down, capitals
        // rising above it.
        EXPECT_NEAR(left, 25, 3) << page;
        EXPECT_NEAR(top, 52, 4) << page;
    }
}

TEST(WxNativeLayout, FindPlacesEveryMatchOnItsPage)
{
    KeptJob job;
    ASSERT_EQ(job.lay("alpha beta\fgamma BETA\f\fdelta beta"), 0);
    ASSERT_EQ(job.pageCount, 4);
    job.prepareFind("beta", true);
    int page = 0, x = 0, y = 0;
    const int expected[] = {1, 2, 4, 1};
    for (int k = 0; k < 4; k++) {
        ASSERT_TRUE(job.currentMatchPosition(&page, &x, &y));
        EXPECT_EQ(page, expected[k]) << k;
        job.nextMatch(true);
    }
    job.nextMatch(false);
    ASSERT_TRUE(job.currentMatchPosition(&page, &x, &y));
    EXPECT_EQ(page, 1);
    job.nextMatch(false);
    ASSERT_TRUE(job.currentMatchPosition(&page, &x, &y));
    EXPECT_EQ(page, 4);
    job.prepareFind("beta", false);
    ASSERT_TRUE(job.currentMatchPosition(&page, &x, &y));
    EXPECT_EQ(page, 4);
    job.prepareFind("absent", true);
    EXPECT_FALSE(job.currentMatchPosition(&page, &x, &y));
}

// Random bytes, and random pieces of sequences and mark-up words, laid out
// and drawn: every input ends in a result, inside the data, without a
// report of the sanitizers.
TEST(WxNativeLayout, FuzzedDataEndsInAResultNeverAFault)
{
    static const char* const PIECES[] = {
        "\x1b", "&a", "&l", "(s", ")s", "*c", "*p", "*v", "&k", "&u", "&f", "%-12345X", "begin_box", "begin_shade",
        "begin_verticals", "right_justify", "center", "left_justify", "end_box", "end_shade", "position='",
        "font='", "color='#", "'", "|", "\x05", "\t", "\r", "\n", "\f", "-", "+", ".", "999999999999", "0", "1",
        "W", "H", "P", "C", "R", "V", "X", "Y", "D", "E", "S", "O", "A", "G", "T", "@", "text ", "\x0e", "\x0f"};
    std::mt19937 random(20261213);
    wxBitmap bitmap(200, 260);
    OptionOn option32(Clientfieldsconfig, &FieldsConfig::suppressEscapeError);
    for (int run = 0; run < 600; run++) {
        std::string data;
        const int pieces = static_cast<int>(random() % 40);
        for (int k = 0; k < pieces; k++) {
            if (random() % 4 == 0)
                data += static_cast<char>(random() % 256);
            else
                data += PIECES[random() % (sizeof PIECES / sizeof PIECES[0])];
        }
        Clientfieldsconfig.suppressEscapeError = static_cast<uint8_t>(run % 2);
        KeptJob job;
        const int result = job.lay(data);
        EXPECT_LE(job.state->parsePosition, static_cast<int>(data.size()));
        if (result != 0 || job.pageCount == 0)
            continue;
        ASSERT_LT(job.pageCount, static_cast<int>(data.size()) + 2);
        wxMemoryDC dc(bitmap);
        for (int page = 1; page <= std::min(job.pageCount, 3); page++)
            job.renderPage(dc, true, 20, 20, 720, 720, 0, 0, page);
        job.prepareFind("t", true);
        dc.SelectObject(wxNullBitmap);
    }
}

TEST(WxNativeLayout, APictureIsDrawnAtTheCursorAtItsGivenSize)
{
    TempDir folder;
    wxImage red(40, 20);
    red.SetRGB(wxRect(0, 0, 40, 20), 255, 0, 0);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    ASSERT_TRUE(red.SaveFile(folder.file("red.png"), wxBITMAP_TYPE_PNG));
    // The program side reads the picture's file, named as the program names
    // files: ":" and a path of the system.
    registerProgramActionHandlers();
    KeptJob job;
    // The keyword after the name is no part of it; the cursor stays.
    ASSERT_EQ(job.lay(ESC + "position='1.5,2'" + ESC + "picture='2,1,:" + folder.file("red.png") + ":NOCACHE'" +
                      "TEXT"),
              0);
    RenderedJob rendered(job);
    ASSERT_NE(rendered.word("TEXT"), nullptr);
    EXPECT_NEAR(rendered.word("TEXT")->xMin, 1.5 * 72, 1.5);
    wxImage page = rendered.picture();
    ASSERT_TRUE(page.IsOk());
    // Red is a dark grey (76) from (1.5, 2) in over 2 by 1 in, beside the text.
    const int inside = countInRange(page, 1.52, 2.02, 3.48, 2.98, 0, 255);
    EXPECT_GT(countInRange(page, 1.52, 2.02, 3.48, 2.98, 60, 95), inside * 95 / 100);
    EXPECT_EQ(countInRange(page, 3.55, 2.02, 4.5, 2.98, 0, 250), 0);
    EXPECT_EQ(countInRange(page, 1.52, 3.05, 3.48, 3.5, 0, 250), 0);
}

// The line printer face at 10, 12 and 17 characters an inch: a run of
// capitals is one word as long as its characters at the pitch, and its
// glyphs fill the pitch (side by side, not letter-spaced).
TEST(WxNativeLayout, TheLinePrinterFaceFillsItsPitchWithItsOwnGlyphs)
{
    for (int cpi : {10, 12, 17}) {
        SCOPED_TRACE(cpi);
        const std::string run(40, 'M');
        KeptJob job;
        ASSERT_EQ(job.lay(ESC + "(s" + std::to_string(cpi) + "H" + run + "\r\n"), 0);
        RenderedJob rendered(job);
        EXPECT_EQ(splitWords(splitLines(rendered.layout)[0]), std::vector<std::string>{run}) << rendered.layout;
        const Word* word = rendered.word(run);
        ASSERT_NE(word, nullptr);
        const double inches = 40.0 / cpi;
        EXPECT_NEAR(word->xMax - word->xMin, inches * 72, 72.0 / cpi);
        wxImage page = rendered.picture();
        ASSERT_TRUE(page.IsOk());
        int inked = 0, columns = 0;
        for (int column = static_cast<int>(0.25 * 300); column < static_cast<int>((0.25 + inches) * 300); column++) {
            bool dark = false;
            for (int row = static_cast<int>(0.5 * 300); row < static_cast<int>(0.65 * 300) && !dark; row++)
                dark = page.GetRed(column, row) < 128;
            inked += dark;
            columns++;
        }
        EXPECT_GT(inked, columns * 8 / 10) << inked << " of " << columns << " columns inked";
    }
}

namespace {

// A PostScript document without its creation date.
std::string withoutDate(const std::string& document)
{
    std::string kept;
    for (const std::string& line : splitLines(document))
        if (line.rfind("%%CreationDate:", 0) != 0)
            kept += line + "\n";
    return kept;
}

}  // namespace

// Text drawn as runs of glyphs prints, byte for byte, the PostScript that
// each word drawn alone by the toolkit printed: fixed-pitch text at 10, 12
// and 17 characters an inch, bold, italic, coloured, underlined, boxed,
// justified, proportional faces (kerned pairs), bytes above 127 and a
// control byte the font has no glyph for, over several pages.
TEST(WxNativeLayout, GlyphRunsPrintWhatEachWordDrawnAlonePrinted)
{
    const std::string data =
        "PLAIN TEXT AT TEN " + ESC + "EBOLD" + ESC + "F " + ESC + "4ITALIC" + ESC + "5 WORDS\r\n" +
        ESC + "(s12HTWELVE TO AN INCH 0123456789\r\n" + ESC + "(s17HSEVENTEEN TO AN INCH ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n" +
        ESC + "(s10H" + ESC + "begin_boxBOXED" + ESC + "end_box " + ESC + "begin_shadeSHADED" + ESC + "end_shade\r\n" +
        ESC + "begin_verticalsA|B|C" + ESC + "end_box\r\n" + ESC + "color='#C00000'RED " + ESC + "-1UNDER" + ESC +
        "-0" + ESC + "color='#000000'\r\n" + "caf\xE9 na\xEFve \xA3" + "12 \xBD \x01 end\r\n" +
        ESC + "(s16901TAVATAR WAVE Yo To fi fl office\r\n" + ESC + "(s16602T" + ESC + "&a40C" + ESC +
        "right_justifyRIGHT TEXT\r" + ESC + "left_justify\n" + ESC + "(s0T\fPAGE TWO OF THE JOB\r\n" +
        "\fPAGE THREE\r\n";
    std::string runs, words;
    for (bool glyphRuns : {true, false}) {
        KeptJob job;
        job.glyphRuns = glyphRuns;
        ASSERT_EQ(job.lay(data), 0);
        ASSERT_EQ(job.pageCount, 3);
        std::string document;
        ASSERT_EQ(job.renderPostScript(&document, 1, job.pageCount), 0);
        (glyphRuns ? runs : words) = withoutDate(document);
    }
    EXPECT_GT(runs.size(), 1000u);
    if (runs != words) {
        writeFile("glyphruns.ps", runs);
        writeFile("words.ps", words);
        ADD_FAILURE() << "the documents differ: glyphruns.ps and words.ps";
    }
}

// A long run of fixed-pitch characters ends where its characters end at the
// pitch, also where the pitch is no whole number of the page's pixels (17
// characters an inch): the run's last character starts 79 pitches after its
// first.
TEST(WxNativeLayout, ALongRunKeepsThePitchToItsLastCharacter)
{
    for (int cpi : {10, 12, 17}) {
        SCOPED_TRACE(cpi);
        const std::string run(80, 'H');
        KeptJob job;
        ASSERT_EQ(job.lay(ESC + "(s" + std::to_string(cpi) + "H" + run + "\r\n"), 0);
        RenderedJob rendered(job);
        const Word* word = rendered.word(run);
        ASSERT_NE(word, nullptr) << rendered.layout;
        const double pitch = 72.0 / cpi;
        EXPECT_NEAR(word->xMin, 18, 0.5);
        // The last character's own advance is within a pixel of the pitch.
        EXPECT_NEAR(word->xMax - word->xMin, 80 * pitch, 0.8) << (word->xMax - word->xMin) / (80 * pitch);
    }
}
