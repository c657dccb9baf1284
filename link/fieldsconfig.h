// fieldsconfig.h - the settings and screen-input records that both sides hold.
//
// Each record exists twice: fieldsconfig and programinputstate belong to the
// program side, Clientfieldsconfig and Clientinputstate to the screen side.
// Code that runs on both sides asks getFieldsConfig and getInputState, which
// answer by the side flag. Only remote calls copy one side's record into the
// other's.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

struct FieldsConfig {
    // The eight SCREEN attributes, in the order of their letters.
    Attribute screenH, screenB, screenU, screenI, screenS, screenR, screenN, screenC;
    Attribute fieldHelpAttribute;         // FIELDHELP N=
    Attribute fieldHelpBorderAttribute;   // FIELDHELP BORDER=
    Attribute dataHiliteAttribute;        // DATAHILITE
    char consoleName[16];
    char loginName[64];                   // LOGIN_NAME
    char fieldHelpBorder[10];             // eight frame characters, a NUL, the shadow flag
    char dateFormat[10];                  // never leaves the program side
    int32_t fields3dUnderline;            // 3D_FIELDS UNDR_
    int32_t fields3d;                     // 3D_FIELDS
    int32_t attributeVariant;             // 'N' the first variant of a named attribute, else the second
    int32_t typeaheadOff;                 // TYPEAHEAD shows the inverse
    int32_t controlCharacterKeys;         // OPTION 2
    int32_t reserved;
    int32_t scanMilliseconds;             // OPTION 13
    int32_t userLevel;                    // USERLEVEL, a character code
    int32_t statusLineRowCol;             // STATUSLINE ROWCOL
    int32_t secondBreakValue;             // BREAK, second number
    int32_t decimalRequired;              // DECIMAL: non-zero REQUIRED
    int32_t rd;                           // RD
    int32_t s36Mode;                      // S36MODE
    int32_t wsid;
    int32_t sessionID;
    int32_t selectXAttribute;             // OPTION 24 shows the inverse
    int32_t insertMinLength;              // INSERT MIN_LENGTH
    int32_t graphicLinedraw;              // 0 none, 1 RAISED, 2 SUNKEN, 3 THINSUNK, 4 THINRAISED
    int32_t consoleMode;                  // CONSOLE: 1 ON, 2 OFF, 3 OFF ALWAYS
    int32_t cursorShape;                  // CURSOR
    uint8_t selectCursor;                 // OPTION 36
    char thousandsSeparator;
    char decimalPoint;
    uint8_t arrayBase;                    // the running program's array base
    uint8_t winDirectPrinting;            // OPTION 31
    uint8_t guiFlags;                     // GUI_* bits
    uint8_t suppressEscapeError;          // OPTION 32
    uint8_t rightArrowDown;               // OPTION 37
    uint8_t insertMode;                   // INSERT: 0 not defined, 1 OFF, 2 ON, 3 MIN_LENGTH
    uint8_t relaxedFieldSpecs;            // OPTION 38
    uint8_t noLabelColonAlign;            // OPTION 39
    uint8_t hotButtons;                   // OPTION 40
    uint8_t ignoreGuiControls;            // OPTION 41
    uint8_t forceVisibility;              // FORCE VISIBILITY
    uint8_t selectChangesFields;          // OPTION 43
    uint8_t wheelAsArrows;                // OPTION 44
    uint8_t fieldBreakMinSpaces;          // FIELDBREAK MIN_SPACES
    uint8_t fieldBreakUnderscore;         // FIELDBREAK UNDERSCORE
    uint8_t windowOnField;                // OPTION 45
    uint8_t pictureCache;                 // PICTURE: 1 CACHE_ON
    uint8_t dataHilite;                   // DATAHILITE: 0 OFF, 1 attribute, 2 selection colours, 3 inverse
    uint8_t numpadPlusMinus;              // OPTION 46
    uint8_t enterClearsFkey;              // OPTION 48
    uint8_t noTextTheme;                  // OPTION 50
    uint8_t floatingSecondClick;          // OPTION 52
    uint8_t mouseInField;                 // OPTION 53
    uint8_t nwpAlignChars;                // OPTION 55; never leaves the program side
};

// Bits of FieldsConfig::guiFlags: each setting, and whether it may be changed.
enum : uint8_t {
    GUI_ON = 0x01, GUI_ON_ALLOWED = 0x02, GUI_SUPPRESS = 0x04, GUI_SUPPRESS_OFF_ALLOWED = 0x08,
    GUI_DLL_CONSOLE = 0x10, GUI_DLL_CONSOLE_ALLOWED = 0x20,
};

// Results and requests of screen input.
struct inputstate {
    int32_t attention;        // the user asked for attention
    int32_t inputKind;        // form of the FIELDS statement: 0 plain, 1 SELECT, 32 BUTTONS
    int32_t cnt;              // CNT
    int32_t fkey;             // key that ended the last input, -1 none
    int32_t curfldExtra;      // third argument of CURFLD
    int32_t curfldRequest;    // CURFLD_* bits not yet served
    int32_t curfldIndex;      // field to start the next input on, from 0
    int32_t mainActionCode;
    int32_t soflowTarget;     // the program's SOFLOW exit; -3 cuts overlong text instead of error 58
    int32_t fieldError;       // the screen side ended input on a field in error
    int32_t nxtfld;           // NXTFLD
    int32_t curfld;           // CURFLD, from 1
    int32_t currow, curcol;   // CURROW, CURCOL
    int32_t curfldValue;      // start cursor position an attribute of CURFLD asks for
    int32_t curfldFlags;      // field flags it sets
    Attribute curfldAttribute;
    char currencySymbol;
};

enum : int32_t { CURFLD_FIELD = 1, CURFLD_ATTRIBUTE = 2, CURFLD_EXTRA = 4 };

extern FieldsConfig fieldsconfig;
extern FieldsConfig Clientfieldsconfig;
extern inputstate programinputstate;
extern inputstate Clientinputstate;

// The copy of the side that is running (the side flag of the remote layer).
FieldsConfig* getFieldsConfig();
inputstate* getInputState();

// The screen side's settings at terminal start-up.
void setTerminalFieldsDefaults(FieldsConfig* config);
// The program side's own settings, applied over the screen side's copy
// before the configuration file is read.
void setProgramFieldsDefaults(FieldsConfig* config);
