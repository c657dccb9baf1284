// dllscreen.cpp - the DLL screen bridge.
//
// A command is an array of argument records (at most 1000):
//   0   the window number, a numeric literal (a double)
//   1   the command word, a string literal (int16 length, then the word)
//   2.. the command's values: string or numeric literals, or records of
//       program variables pointing at their data, so that the manager
//       writes input back in place
// Each command is a native DLL call, run on the DLL worker thread while
// this thread pumps events.
#include "link/dllscreen.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "core/basic.h"
#include "core/common.h"
#include "core/errors.h"
#include "core/process.h"
#include "files/ufcb.h"
#include "include/zvdll.h"
#include "link/dllcalls.h"
#include "link/fieldsconfig.h"

namespace {

const char SCREEN_MANAGER[] = "vava_mgr.dll";
// The wait the manager's last command of an input is given.
constexpr double INPUT_WAIT = 99000;

bool dllWindowOpen[DLL_WINDOW_COUNT];
bool managerInitialised = false;
DllWindowNotice windowOpenedNotice = nullptr;
DllWindowNotice windowsClosedNotice = nullptr;
const std::thread::id guiThread = std::this_thread::get_id();

// The runtime's idle routine as the manager calls it: 10 ms. The manager
// runs on the DLL worker thread, and only the GUI thread may pump the
// toolkit's events; it does so while it waits for the command.
void idleRoutine()
{
    if (std::this_thread::get_id() == guiThread)
        waitTenMilliseconds();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// One command being built: the records and the values they point at, kept
// where they do not move.
class ScreenCommand {
public:
    ScreenCommand(int window, const char* word)
    {
        addNumber(window);
        addText(word);
    }
    void addNumber(double value)
    {
        numbers.push_back(value);
        add({ZVDLL_NUMERIC, sizeof(double), 1, 1, &numbers.back()});
    }
    void addText(const char* text)
    {
        size_t length = strlen(text);
        addCounted(text, length);
    }
    void addCounted(const char* bytes, size_t length)
    {
        std::vector<uint8_t>& counted = texts.emplace_back(length + 2);
        int16_t n = static_cast<int16_t>(length);
        memcpy(counted.data(), &n, sizeof n);
        memcpy(counted.data() + 2, bytes, length);
        add({ZVDLL_STRING, static_cast<int32_t>(length + 2), 1, 1, counted.data()});
    }
    // A program value given as an operand (a variable, or a code that
    // travels as its number).
    void addOperand(const Operand& operand)
    {
        numbers.push_back(0);
        ZvDllArg record;
        if (!buildArgumentRecords(&operand, 0, 1, &record, &numbers.back()))
            malformed = true;
        else
            add(record);
    }
    // None travels as the number 0.
    void addValue(dictEntry* entry) { addOperand(Operand::variableOf(entry)); }
    void addOperands(const Operand* begin, const Operand* end)
    {
        for (const Operand* operand = begin; operand < end; operand++)
            addOperand(*operand);
    }
    // 320 for a command beyond the record array, else callScreenManager's.
    int send()
    {
        if (malformed || records.size() > DLL_MAX_ARGUMENT_RECORDS)
            return ERR_DLL_REFUSED;
        return callScreenManager(static_cast<int>(records.size()), records.data());
    }

private:
    void add(const ZvDllArg& record)
    {
        if (records.size() <= DLL_MAX_ARGUMENT_RECORDS)
            records.push_back(record);
    }
    std::vector<ZvDllArg> records;
    std::deque<double> numbers;
    std::deque<std::vector<uint8_t>> texts;
    bool malformed = false;
};

// A command of a window number and a word followed by a text.
int sendWithText(int window, const char* word, const char* text)
{
    ScreenCommand command(window, word);
    command.addText(text);
    return command.send();
}

// The manager gets the runtime's folder and idle routine once per process.
void initialiseManager()
{
    if (managerInitialised)
        return;
    managerInitialised = true;
    sendWithText(0, "CUR-DIR", exeDir ? exeDir : "");
    int32_t result[4] = {0, 0, 0, 0};
    auto address = reinterpret_cast<uint64_t>(&idleRoutine);
    result[2] = static_cast<int32_t>(static_cast<uint32_t>(address));
    result[3] = static_cast<int32_t>(static_cast<uint32_t>(address >> 32));
    callDllFunction(SCREEN_MANAGER, "setQkIdleProc", 0, nullptr, result);
}

bool isLoaderError(int error)
{
    return error == ERR_DLL_NOT_LOADED || error == ERR_DLL_NO_FUNCTION || error == ERR_OUT_OF_MEMORY;
}

}  // namespace

int callScreenManager(int count, ZvDllArg* records)
{
    int32_t result[4] = {0, 0, 0, 0};
    int error = callDllFunction(SCREEN_MANAGER, "ZV_VB", count, records, result);
    if (isLoaderError(error))
        return error;
    Clientinputstate.cnt = result[1];
    if (result[2] > 0)
        Clientinputstate.curfld = result[2];
    if (result[3] >= 0)
        Clientinputstate.fkey = result[3];
    return result[0];
}

void installDllWindowNotices(DllWindowNotice opened, DllWindowNotice allClosed)
{
    windowOpenedNotice = opened;
    windowsClosedNotice = allClosed;
}

bool anyDllWindowOpen()
{
    for (bool open : dllWindowOpen)
        if (open)
            return true;
    return false;
}

int dllOpenWindow(int windowNumber, const void* specification)
{
    if (!BETWEEN(0, DLL_WINDOW_COUNT - 1, windowNumber))
        return ERR_DLL_REFUSED;
    ScreenCommand command(windowNumber, "OPEN-WINDOW");
    if (specification) {
        int16_t length;
        memcpy(&length, specification, sizeof length);
        command.addCounted(static_cast<const char*>(specification) + 2, static_cast<size_t>(maxOf(length, 0)));
    } else {
        command.addText("");
    }
    if (int error = command.send())
        return error;
    initialiseManager();
    dllWindowOpen[windowNumber] = true;
    if (windowOpenedNotice)
        windowOpenedNotice();
    return 0;
}

void dllCloseWindow(int windowNumber)
{
    if (!BETWEEN(0, DLL_WINDOW_COUNT - 1, windowNumber))
        return;
    sendWithText(windowNumber, "CLOSE-WINDOW", "");
    bool wasOpen = dllWindowOpen[windowNumber];
    dllWindowOpen[windowNumber] = false;
    if (wasOpen && !anyDllWindowOpen() && windowsClosedNotice)
        windowsClosedNotice();
}

void dllNewPage(int windowNumber)
{
    if (BETWEEN(0, DLL_WINDOW_COUNT - 1, windowNumber))
        sendWithText(windowNumber, "NEWPAGE", "");
}

int dllFields(ufcb* unit, int mode, const FieldsValues& values, int waitSeconds, const Operand* argumentsBegin,
              const Operand* argumentsEnd)
{
    dictEntry* specifications = values.specifications;
    int window = unit ? unit->ufnbr : -1;
    if (!BETWEEN(0, DLL_WINDOW_COUNT - 1, window))
        return ERR_DLL_REFUSED;
    int form = Clientinputstate.inputKind;
    bool prints = mode & 1;
    std::string kind;
    if (mode == 1) {
        kind = form == 32 ? "BUTTON" : "LABEL";
    } else if (form != 0 && prints) {
        kind = "LABEL";
    } else {
        kind = "TEXT";
        ScreenCommand current(window, "CURFLD");
        current.addNumber((Clientinputstate.curfldRequest & CURFLD_FIELD) ? Clientinputstate.curfldIndex + 1 : 1);
        if (int error = current.send())
            return error;
    }
    ScreenCommand fields(window, (kind + "-SPEC").c_str());
    fields.addValue(specifications);
    if (mode >= 2) {
        if (form == 0 && values.highlights) {
            fields.addText("ATTR");
            fields.addValue(values.highlights);
        }
        if (values.help) {
            fields.addText((kind + "-HELP").c_str());
            fields.addValue(values.help);
        }
    }
    fields.addText(kind.c_str());
    if (prints)
        fields.addOperands(argumentsBegin, argumentsEnd);
    if (int error = fields.send())
        return error;
    if (mode < 2)
        return 0;
    ScreenCommand input(window, form != 0 ? "INPUT-SELECT" : "INPUT");
    input.addValue(specifications);
    if (int error = input.send())
        return error;
    ScreenCommand wait(window, "WAIT");
    wait.addNumber(INPUT_WAIT);
    if (int error = wait.send())
        return error;
    if (form != 0 && prints)
        return 0;
    ScreenCommand read(window, "READ");
    read.addOperands(argumentsBegin, argumentsEnd);
    return read.send();
}

void resetDllScreen()
{
    for (bool& open : dllWindowOpen)
        open = false;
    managerInitialised = false;
}
