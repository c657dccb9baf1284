// The FORM walker, and records packed and unpacked by a FORM or in the
// internal layout.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/statement.h"
#include "core/config.h"
#include "core/errors.h"
#include "files/ufcb.h"
#include "interp/fixture.h"
#include "interp/recconv.h"
#include "interp/strfunc.h"
#include "link/fieldformat.h"
#include "link/fieldsconfig.h"
#include "support/testsupport.h"

namespace {

class Records : public InterpFixture {
protected:
    void SetUp() override
    {
        InterpFixture::SetUp();
        fieldsconfig.decimalPoint = '.';
        fieldsconfig.thousandsSeparator = ',';
        fieldsconfig.rd = 6;
        fieldsconfig.s36Mode = 0;
        optionSet[1] = 0;
        setReclen(20);
        unit.uftype = UFTYPE_INTERNAL;
        currentIoUnit = &unit;
        memset(&formCursor, 0, sizeof formCursor);
        formCursor.position = reinterpret_cast<uint8_t*>(&position);
    }
    void TearDown() override
    {
        optionSet[1] = 0;
        currentIoUnit = nullptr;
        unit.uflinebuf = nullptr;
        memset(&formCursor, 0, sizeof formCursor);
        InterpFixture::TearDown();
    }

    void setReclen(int n)
    {
        unit.ufreclen = static_cast<int16_t>(n);
        line.assign(n + 2, ' ');
        unit.uflinebuf = line.data();
    }
    // The record's bytes, positions 1 to ufreclen.
    uint8_t* record() { return line.data() + 2; }
    std::string recordText() { return std::string(reinterpret_cast<char*>(record()), unit.ufreclen); }
    void setRecord(const std::vector<int>& bytes)
    {
        for (size_t i = 0; i < bytes.size(); i++)
            record()[i] = static_cast<uint8_t>(bytes[i]);
    }

    // Compiles a FORM text and points the walker at it.
    void useForm(const std::string& text)
    {
        std::string source = text;
        int result = compileForm(source.data(), compiled, sizeof compiled, false);
        ASSERT_EQ(result, 0) << text;
        ASSERT_EQ(startFormCursor(compiled + 1), 0);
        formCursor.position = reinterpret_cast<uint8_t*>(&position);
    }

    // The I/O list, in source order.
    void list(std::initializer_list<int> indexes)
    {
        rpnStack.next = rpnStack.base;
        for (int index : indexes)
            ASSERT_EQ(pushOperand(reinterpret_cast<RpnWord>(program()->dictEntryAt(index))), 0);
    }

    int pack(int statement = 21) { return packRecord(statement, line.data() + 1, &file); }
    int unpack() { return unpackRecord(&file); }
    int cnt() { return getInputState()->cnt; }

    // The items the walker delivers: "code/width" each (".decimals" when
    // not 0), and the position at delivery as "@n" when it is not 1.
    std::string walk(int count)
    {
        std::string out;
        for (int k = 0; k < count; k++) {
            nextFormItem();
            if (!out.empty())
                out += " ";
            out += std::to_string(formCursor.code) + "/" + std::to_string(formCursor.width);
            if (formCursor.decimals)
                out += "." + std::to_string(formCursor.decimals);
            if (position != 1)
                out += "@" + std::to_string(position);
            if (formCursor.restarted)
                out += "^";
        }
        return out;
    }

    fcb file;
    ufcb unit;
    std::vector<uint8_t> line;
    uint8_t compiled[1100];
    int16_t position = 1;
};

// ---- the walker --------------------------------------------------------------------------

TEST_F(Records, WalkerExpandsRepeatsGroupsAndRestarts)
{
    // Repeats count down; POS and X move the position; the FORM restarts
    // ("^") when the list is longer than the FORM.
    useForm("FORM POS 10, 3*C 5, X 2, N 8.2");
    EXPECT_EQ(formCursor.repeat, 0);
    nextFormItem();
    EXPECT_EQ(formCursor.repeat, 2);
    EXPECT_EQ(walk(4), "9/5@10 9/5@10 17/8.2@12 9/5@10^");

    useForm("FORM 2*(C 1, N 2), C 9");
    position = 1;
    EXPECT_EQ(walk(6), "9/1 17/2 9/1 17/2 9/9 9/1^");
    // PIC, literals and the fixed widths of L, D and S.
    useForm("FORM 'AB', PIC(ZZ#.##), L, D, S, DT 4, B 2");
    EXPECT_EQ(walk(7), "7/2 6/6.2 24/9 25/8 26/4 28/4 21/2");
}

TEST_F(Records, CountsAndWidthsFromVariablesFollowOption1)
{
    int k = num("K"), wv = num("W"), dv = num("D");
    setValue(wv, 7);
    setValue(dv, 3);
    useForm("FORM K*C 2, C W, N W.D, K*(V 1, V 2), G 4");
    // Count 0 from a variable: skipped with OPTION 1 off, once with it on;
    // a group of count 0 likewise. Widths and decimals from variables.
    setValue(k, 0);
    EXPECT_EQ(walk(3), "9/7 17/7.3 18/4");
    useForm("FORM K*C 2, C W, N W.D, K*(V 1, V 2), G 4");
    optionSet[1] = 1;
    EXPECT_EQ(walk(6), "9/2 9/7 17/7.3 8/1 8/2 18/4");
    // A count of 2: the group twice, the variable cursor back at the start on restart.
    setValue(k, 2);
    EXPECT_EQ(walk(10), "9/2^ 9/2 9/7 17/7.3 8/1 8/2 8/1 8/2 18/4 9/2^");
    // A byte count of 0 is the default count as well; an int16 count of 0 skips.
    useForm("FORM 0*C 3, N 2");
    EXPECT_EQ(walk(2), "9/3 17/2");
    optionSet[1] = 0;
    useForm("FORM 0*C 3, N 2");
    EXPECT_EQ(walk(2), "17/2 17/2^");
}

TEST_F(Records, AFormThatDeliversNothingEndsTheWalk)
{
    // Every item skipped: the walker says so instead of circling for ever.
    useForm("FORM 0*C 5, 0*N 3");
    EXPECT_EQ(nextFormItem(), 0);
    EXPECT_EQ(formCursor.code, 0);
    int a = str("A$", 5);
    list({a});
    EXPECT_EQ(pack(), ERR_FORM_ITEM_UNUSABLE);
    EXPECT_EQ(unpack(), ERR_FORM_ITEM_UNUSABLE);
}

TEST_F(Records, PicturesOf128CharactersOrMoreKeepTheirWidth)
{
    // The width byte of a 150-character picture has its top bit set; it is
    // no exponent picture, and the item behind it is read where it begins.
    std::string picture(150, '#');
    useForm("FORM PIC(" + picture + "), C 2");
    EXPECT_EQ(walk(2), "6/150 9/2");
    setReclen(160);
    int x = num("X"), s = str("S$", 2);
    setValue(x, 42);
    setText(s, "OK");
    list({x, s});
    ASSERT_EQ(pack(), 0);
    EXPECT_EQ(recordText().substr(0, 152), std::string(148, '0') + "42OK");
    setValue(x, 0);
    ASSERT_EQ(unpack(), 0);
    EXPECT_EQ(value(x), 42);
    // A picture with an exponent is still read as one.
    useForm("FORM PIC(#.##^^^^)");
    EXPECT_EQ(walk(1), "6/8.18");
    EXPECT_TRUE(pictureHasExponent(0x88, "#.##^^^^"));
    EXPECT_FALSE(pictureHasExponent(150, picture.c_str()));
    EXPECT_EQ(pictureWidth(150, picture.c_str()), 150);
    // An exponent picture cannot share its width byte beyond 127 characters.
    std::string text = "FORM PIC(" + std::string(130, '#') + "^^^^)";
    EXPECT_LT(compileForm(text.data(), compiled, sizeof compiled, false), 0);
}

// ---- the internal layout ------------------------------------------------------------------

TEST_F(Records, InternalLayoutStoresCountLengthsAndValues)
{
    int a = str("A$", 10), n = num("N");
    setText(a, "ABC");
    setValue(n, 1.5);
    list({a, n});
    ASSERT_EQ(pack(), 0);
    EXPECT_EQ(cnt(), 2);
    double d = 1.5;
    std::string expected = std::string("\x02\x00\x03" "ABC\x08", 7) + std::string(reinterpret_cast<char*>(&d), 8);
    EXPECT_EQ(recordText().substr(0, 15), expected);
    EXPECT_EQ(recordText().substr(15), std::string(5, ' '));

    setText(a, "");
    setValue(n, 0);
    unit.ufpositionState = 0;
    ASSERT_EQ(unpack(), 0);
    EXPECT_EQ(text(a), "ABC");
    EXPECT_EQ(value(n), 1.5);
    EXPECT_EQ(unit.ufpositionState, 1);
    EXPECT_EQ(rpnDepth(), 0);

    // 300 characters: 255, then the length low byte first.
    setReclen(310);
    int l = str("L$", 300);
    setText(l, std::string(300, 'x'));
    list({l});
    ASSERT_EQ(pack(), 0);
    EXPECT_EQ(recordText().substr(0, 6), std::string("\x01\x00\xff\x2c\x01x", 6));
    setText(l, "");
    ASSERT_EQ(unpack(), 0);
    EXPECT_EQ(text(l), std::string(300, 'x'));
}

TEST_F(Records, ByteSwappedAndObjectFiles)
{
    int n = num("N");
    setValue(n, 2.0);
    list({n});
    file.swapped = 1;
    ASSERT_EQ(pack(), 0);
    double d = 2.0;
    std::string reversed(reinterpret_cast<char*>(&d), 8);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(recordText().substr(0, 11), std::string("\x00\x01\x08", 3) + reversed);
    setValue(n, 0);
    ASSERT_EQ(unpack(), 0);
    EXPECT_EQ(value(n), 2.0);

    // OBJECT=: no count word; values from position 1, as many as asked for.
    file.swapped = 0;
    file.objectFile = 1;
    int a = str("A$", 4);
    setText(a, "HI");
    list({a, n});
    ASSERT_EQ(pack(), 0);
    EXPECT_EQ(recordText().substr(0, 4), "\x02HI\x08");
    setText(a, "");
    setValue(n, 0);
    ASSERT_EQ(unpack(), 0);
    EXPECT_EQ(text(a), "HI");
    EXPECT_EQ(value(n), 2.0);
}

TEST_F(Records, InternalLayoutErrors)
{
    int a = str("A$", 3), n = num("N");
    list({n});
    setRecord({1, 0, 4, 'A', 'B', 'C', 'D'});
    EXPECT_EQ(unpack(), ERR_FIELD_CONVERSION);   // a number needs the length byte 8
    list({a, a});
    EXPECT_EQ(unpack(), ERR_STRING_OVERFLOW);    // four characters into three
    EXPECT_EQ(currentIoItem, program()->dictEntryAt(a));
    program()->onTable[0] = -3;                  // ON SOFLOW IGNORE cuts
    EXPECT_EQ(unpack(), ERR_RECORD_ENDS);        // and then the stored count runs out
    EXPECT_EQ(text(a), "ABC");
    EXPECT_EQ(cnt(), 1);
    program()->onTable[0] = 0;

    // A stored length that reaches past the record never takes the reader
    // beyond the line buffer.
    list({a});
    setRecord({1, 0, 255, 0xFF, 0x7F, 'A'});
    EXPECT_EQ(unpack(), ERR_RECORD_ENDS);
    setRecord({1, 0, 200, 'A'});
    EXPECT_EQ(unpack(), ERR_RECORD_ENDS);
    list({n});
    setReclen(8);
    setRecord({1, 0, 8, 0, 0, 0, 0, 0});         // the number's bytes run past the record
    EXPECT_EQ(unpack(), ERR_RECORD_ENDS);
    setReclen(1);                                // no room for the count
    EXPECT_EQ(unpack(), ERR_RECORD_ENDS);

    // Values that do not fit the record: 2 + 9 bytes, 2 + 4 bytes.
    setReclen(10);
    EXPECT_EQ(pack(), ERR_RECORD_OVERFLOW);
    setReclen(11);
    EXPECT_EQ(pack(), 0);
    setText(a, "ABC");
    list({a});
    setReclen(5);
    EXPECT_EQ(pack(), ERR_RECORD_OVERFLOW);
    setReclen(6);
    EXPECT_EQ(pack(), 0);

    // A record written under FORM C 6, C 30 ("000001ACME" and blanks) read
    // without a FORM into an 18-character string: "00" stands for the count
    // and "0" for a length of 48, which runs past the 36-byte record.
    int b = str("B$", 18);
    list({b});
    setReclen(36);
    std::vector<int> written = {'0', '0', '0', '0', '0', '1', 'A', 'C', 'M', 'E'};
    written.resize(36, ' ');
    setRecord(written);
    EXPECT_EQ(unpack(), ERR_RECORD_ENDS);
}

TEST_F(Records, TranslateTablesAndTheirWritingHalf)
{
    // Reading uses the first 256 bytes, writing the 256 behind them; a
    // table without its writing half leaves written bytes as they are.
    std::vector<uint8_t> table(512);
    for (int i = 0; i < 256; i++) {
        table[i] = static_cast<uint8_t>(i == 'a' ? 'A' : i);
        table[256 + i] = static_cast<uint8_t>(i == 'A' ? 'z' : i);
    }
    unit.uftranslate = table.data();
    unit.uftranslateLength = 512;
    int a = str("A$", 4);
    setText(a, "AbA");
    list({a});
    ASSERT_EQ(pack(), 0);
    EXPECT_EQ(recordText().substr(2, 4), "\x03zbz");
    setRecord({1, 0, 3, 'a', 'b', 'a'});
    ASSERT_EQ(unpack(), 0);
    EXPECT_EQ(text(a), "AbA");

    std::vector<uint8_t> half(table.begin(), table.begin() + 256);
    unit.uftranslate = half.data();
    unit.uftranslateLength = 256;
    list({a});
    ASSERT_EQ(pack(), 0);
    EXPECT_EQ(recordText().substr(2, 4), "\x03" "AbA");
    unit.uftranslate = nullptr;
}

// ---- records by a FORM ---------------------------------------------------------------------

TEST_F(Records, FormFieldsReadAndWritten)
{
    int a = str("A$", 10), b = str("B$", 10), n = num("N"), c = str("C$", 10);
    useForm("FORM V 10, C 10");
    setReclen(30);
    memcpy(record(), "AB        CD        ", 20);
    list({a, b});
    ASSERT_EQ(unpack(), 0);
    EXPECT_EQ(text(a), "AB");                    // V drops trailing blanks
    EXPECT_EQ(text(b), "CD        ");            // C keeps them
    EXPECT_EQ(cnt(), 2);

    // A literal between values and one behind the last are written.
    useForm("FORM C 3, '-', N 6.2, CR 5, POS 25, 'END'");
    setText(a, "XY");
    setValue(n, -1.5);
    setText(c, "Q");
    list({a, n, c});
    ASSERT_EQ(pack(), 0);
    EXPECT_EQ(recordText(), std::string("XY -") + " -1.50" + "    Q" + std::string(9, ' ') + "END   ");
    // Read back through the same FORM: the literal is passed over.
    setText(a, "");
    setValue(n, 0);
    useForm("FORM C 3, '-', N 6.2, CR 5, POS 25, 'END'");
    list({a, n, c});
    ASSERT_EQ(unpack(), 0);
    EXPECT_EQ(text(a), "XY ");
    EXPECT_EQ(value(n), -1.5);
    EXPECT_EQ(text(c), "    Q");

    // One C 5 serves three strings (the FORM restarts with the position).
    useForm("FORM C 5");
    list({a, b, c});
    memcpy(record(), "11111222223333344444", 20);
    ASSERT_EQ(unpack(), 0);
    EXPECT_EQ(text(c), "33333");
}

TEST_F(Records, FormErrors)
{
    int a = str("A$", 4), n = num("N");
    setReclen(10);
    struct Case {
        const char* form;
        bool stringItem;
        int packResult, unpackResult;
    } cases[] = {
        {"FORM C 5", false, ERR_FIELD_CONVERSION, ERR_FIELD_CONVERSION},     // number into C
        {"FORM PD 3", true, ERR_FIELD_CONVERSION, ERR_FIELD_CONVERSION},     // string into PD
        {"FORM SKIP 1, C 4", true, ERR_FORM_ITEM_UNUSABLE, ERR_FORM_ITEM_UNUSABLE},
        {"FORM POS 8, C 4", true, ERR_RECORD_OVERFLOW, ERR_RECORD_ENDS},      // beyond the record
        {"FORM C 6", true, 0, ERR_STRING_OVERFLOW},                          // wider than A$ on reading
        {"FORM X 5", true, ERR_FORM_ITEM_UNUSABLE, ERR_FORM_ITEM_UNUSABLE},  // only the filler item
    };
    setText(a, "WXYZ");
    for (const Case& c : cases) {
        useForm(c.form);
        list({c.stringItem ? a : n});
        int packed = pack();
        useForm(c.form);
        list({c.stringItem ? a : n});
        memcpy(record(), "12345 7890", 10);
        EXPECT_EQ(packed, c.packResult) << c.form;
        EXPECT_EQ(unpack(), c.unpackResult) << c.form;
    }
    // A string longer than its field.
    useForm("FORM C 2");
    list({a});
    EXPECT_EQ(pack(), ERR_STRING_OVERFLOW);
    program()->onTable[0] = -3;
    useForm("FORM C 2");
    EXPECT_EQ(pack(), 0);
    EXPECT_EQ(recordText().substr(0, 2), "WX");
    program()->onTable[0] = 0;
    // A number that does not fit N 3, and a field that is no number.
    useForm("FORM N 3");
    setValue(n, 12345);
    list({n});
    EXPECT_EQ(pack(), ERR_FIELD_CONVERSION);
    useForm("FORM N 3");
    memcpy(record(), "1A3", 3);
    EXPECT_EQ(unpack(), ERR_FIELD_CONVERSION);
}

TEST_F(Records, TranslatedNumericTextFields)
{
    // A digit table: '0'..'9' are read from 'A'..'J' and written back as such.
    std::vector<uint8_t> table(512);
    for (int i = 0; i < 256; i++)
        table[i] = table[256 + i] = static_cast<uint8_t>(i);
    for (int d = 0; d < 10; d++) {
        table['A' + d] = static_cast<uint8_t>('0' + d);
        table[256 + '0' + d] = static_cast<uint8_t>('A' + d);
    }
    unit.uftranslate = table.data();
    unit.uftranslateLength = 512;
    int n = num("N");
    setValue(n, 123);
    useForm("FORM N 4, B 2");
    list({n, n});
    ASSERT_EQ(pack(), 0);
    EXPECT_EQ(recordText().substr(0, 6), std::string(" BCD\x7b\x00", 6));   // binary is not translated
    setValue(n, 0);
    useForm("FORM N 4");
    list({n});
    ASSERT_EQ(unpack(), 0);
    EXPECT_EQ(value(n), 123);
    // A translated text field is converted from a copy of at most 40 bytes.
    setReclen(50);
    useForm("FORM N 41");
    list({n});
    EXPECT_EQ(unpack(), ERR_FIELD_CONVERSION);
    unit.uftranslate = nullptr;
}

// ---- compiled FORM strings ------------------------------------------------------------------

TEST_F(Records, CompiledFormStringsAreCheckedBeforeUse)
{
    int w = num("W");
    (void)w;
    const char* forms[] = {
        "FORM POS 10, C 5, N 8.2",
        "FORM 3*C 5, 300*V 2, W*N W.W",
        "FORM 2*(C 1, PIC(ZZ#.##)), 'LIT', \"Q\", SKIP 2, X 3",
        "FORM L, D, S, DT, DH 4, DL, B 4, BL 2, BH 1, PD 3.1, ZD 4, GF 10, GZ 5, NZ 5.1, G 3",
        "FORM CC 10, CR 5, V, C, PIC(#.##^^^^)",
        "FORM X 5",
    };
    for (const char* f : forms) {
        char out[600];
        int32_t n = cformFunction(f, static_cast<int32_t>(strlen(f)), out, sizeof out);
        ASSERT_GT(n, 0) << f;
        ASSERT_EQ(out[0], 0);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(out) + 1;
        EXPECT_EQ(checkCompiledForm(bytes, n - 1), 0) << f;
        // Cut anywhere, the code is refused.
        for (int cut = 0; cut < n - 1; cut++)
            EXPECT_NE(checkCompiledForm(bytes, cut), 0) << f << " cut at " << cut;
    }
    auto check = [](std::vector<int> code) {
        std::vector<uint8_t> b(code.begin(), code.end());
        return checkCompiledForm(b.data(), static_cast<int>(b.size()));
    };
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x49, 5, 0, 0}), 0);
    EXPECT_EQ(check({0, 0x41, 0x40, 0x49, 5, 0, 0}), ERR_NOT_A_FORM);        // not FORM's token
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x47, 9, 'A', 0}), ERR_FORM_TEXT);      // literal past the end
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x46, 20, 0, '#', 0}), ERR_FORM_TEXT);  // picture past the end
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x46, 2, 3, '#', '#', 0}), ERR_FORM_TEXT);          // 3 decimals in 2 characters
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x46, 0x83, 0x22, '#', '^', '^', 0}), ERR_FORM_TEXT);  // 4 digits in 3
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x51, 200, 0, 0}), ERR_FORM_TEXT);      // N wider than 126
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x55, 5, 0, 0}), ERR_FORM_TEXT);        // B wider than 4
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x5C, 7, 0}), ERR_FORM_TEXT);           // DT neither 3 nor 4
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x49, 0xFF, 0xFF, 0}), ERR_FORM_TEXT);  // a width variable not listed
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x44, 0x44, 0x49, 1, 0, 0x45, 0}), ERR_FORM_TEXT);   // nested group
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x45, 0}), ERR_FORM_TEXT);              // ")" without "("
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x7F, 0}), ERR_FORM_TEXT);              // no such item
    EXPECT_EQ(check({0, 0x5E, 0x40, 0x49, 5, 0}), ERR_FORM_TEXT);           // no end byte
    EXPECT_EQ(check({2, 0, 1}), ERR_FORM_TEXT);                             // variables past the end
}

}  // namespace
