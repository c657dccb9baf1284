// fieldsconfig.cpp - the two sides' settings and screen-input records and their defaults.
#include "link/fieldsconfig.h"

#include <cstring>

#include "link/remote.h"

// Holds one settings record and one input record for each side, and selects between them by the
// programSide flag at each call. The two default routines write only to the record passed in and
// assign just part of it, so other members keep their earlier contents.
FieldsConfig fieldsconfig;
FieldsConfig Clientfieldsconfig;
inputstate programinputstate;
inputstate Clientinputstate;

// The flag is read on each call, so a pointer kept while programSide changes still refers to the
// former side's record.
FieldsConfig* getFieldsConfig()
{
    return programSide ? &fieldsconfig : &Clientfieldsconfig;
}

inputstate* getInputState()
{
    return programSide ? &programinputstate : &Clientinputstate;
}

void setTerminalFieldsDefaults(FieldsConfig* config)
{
    // Single-line box pieces of code page 437, no shadow.
    static const uint8_t frame[10] = {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3, 0, 0};
    // Pieces run clockwise from the upper left corner; the last two zeros are the terminating NUL
    // and the shadow flag.
    memcpy(config->fieldHelpBorder, frame, sizeof(frame));
    config->fieldHelpAttribute.reset(0x3007);
    config->fieldHelpBorderAttribute.reset(0x3007);
    config->screenH.reset(0x3008);
    config->screenB.reset(0x3080);
    config->screenU.reset(0x3001);
    config->screenI.reset(0);
    config->screenS.reset(0x3007);
    config->screenR.reset(0x3470);
    config->screenN.reset(0x3007);
    config->screenC.reset(0x3007);
    config->consoleMode = 1;
    config->cursorShape = 0x0B0C;
    config->pictureCache = 1;
    config->attributeVariant = 'Y';
    config->guiFlags = GUI_ON | GUI_ON_ALLOWED;
    // Gives 0x2B: GUI on, suppression and DLL console off, all three changeable.
    config->guiFlags |= GUI_SUPPRESS_OFF_ALLOWED | GUI_DLL_CONSOLE_ALLOWED;
}

// Screen attributes, the help frame and guiFlags are not assigned, so the copied values survive.
void setProgramFieldsDefaults(FieldsConfig* config)
{
    config->fields3dUnderline = 0;
    config->typeaheadOff = 0;
    config->reserved = 0;
    config->dataHilite = 2;
    // The character code 0x33, not the number 3.
    config->userLevel = '3';
    config->statusLineRowCol = 1;
    config->controlCharacterKeys = 0;
    config->scanMilliseconds = 20;
    config->decimalRequired = 0;
    config->rd = 6;
    config->s36Mode = 0;
    config->fields3d = 1;
    config->selectXAttribute = -1;
    config->thousandsSeparator = ',';
    config->decimalPoint = '.';
    config->rightArrowDown = 0;
    config->relaxedFieldSpecs = 0;
    config->noLabelColonAlign = 0;
    config->hotButtons = 0;
    config->fieldBreakMinSpaces = 2;
    config->fieldBreakUnderscore = 1;
    config->graphicLinedraw = 3;
    config->insertMode = 0;
}
