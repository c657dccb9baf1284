// uploader.cpp - the crash-dump uploader, the second process of the crash
// path: it reports the crash, writes the crashed process's dump, ends that
// process with 99, packs the dump into a zip archive and sends it by FTP.
#include "app/uploader.h"

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <unistd.h>
#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/protocol/ftp.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "core/basic.h"
#include "core/common.h"
#include "core/logger.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "gui/toolkit/baseframe.h"
#include "gui/toolkit/wxtext.h"

namespace {

constexpr int CANCEL_BUTTON_ID = 5101;
// Bytes moved per pass when a file is copied into the dump, packed into the archive or sent. In
// the sending loop it also sets how often Cancel is looked at, once per block.
constexpr size_t BLOCK_SIZE = 8192;
const char BUILD_DATE[] = "2008-03-14";

// The window shown while the archive is sent. It takes no part in the transfer: it only records
// that the user wants to stop, and the sending code polls that record.
class CrashDumpUploader : public wxDialog {
public:
    CrashDumpUploader()
        : wxDialog(nullptr, wxID_ANY, "Crash Dump Uploader", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE, "dialog")
    {
    }
    // Set by the Cancel button or by a No to the retry question, and never cleared again: once
    // true, no further block and no further attempt is started.
    bool cancelRequested = false;

private:
    // Sets the flag and nothing else, because the click is handled while sendArchive is in the
    // middle of a transfer; sendArchive itself then leaves and lets its streams close in order.
    void onCancel(wxCommandEvent&) { cancelRequested = true; }
    wxDECLARE_EVENT_TABLE();
};

// Ties the handler to the button by id, so the button made in uploadCrashDump must carry
// CANCEL_BUTTON_ID or its clicks go nowhere.
wxBEGIN_EVENT_TABLE(CrashDumpUploader, wxDialog)
    EVT_BUTTON(CANCEL_BUTTON_ID, CrashDumpUploader::onCancel)
wxEND_EVENT_TABLE()

// The uploader's boxes take the keys as they show, with or without a window
// manager, so that the crash message and the question are answered by keys
// at once. The request is made from the box's own modal loop: one made
// before ShowModal is lost.
int showModalWithFocus(wxMessageDialog& box)
{
    // The reference to box stays good because the caller owns the box and waits in ShowModal.
    box.CallAfter([&box] { presentWithFocus(&box); });
    return box.ShowModal();
}

// Yes/No question with the exclamation icon: true for Yes.
bool askYesNo(const char* caption, const char* text)
{
    wxMessageDialog box(nullptr, bytesToWx(text), bytesToWx(caption), wxYES_NO | wxYES_DEFAULT | wxICON_EXCLAMATION | wxCENTRE);
    return showModalWithFocus(box) == wxID_YES;
}

void showBox(const char* caption, const char* text)
{
    wxMessageDialog box(nullptr, bytesToWx(text), bytesToWx(caption), wxOK | wxICON_ERROR);
    showModalWithFocus(box);
}

// The crash message: the screen side's error box, captioned "Error".
int showUploaderErrorBox(const char* message, bool)
{
    showBox("Error", message);
    return 0;
}

// Copies a file into the dump under a tag; a file that cannot be read leaves
// the tag with a line saying so.
bool appendSection(FILE* dump, const char* tag, const char* sourcePath)
{
    fprintf(dump, "[%s]\n", tag);
    FILE* source = fopen(sourcePath, "rbe");
    if (!source) {
        fprintf(dump, "(%s could not be read: %s)\n", sourcePath, strerror(errno));
        return !ferror(dump);
    }
    char block[BLOCK_SIZE];
    size_t n;
    // Reads until nothing more comes instead of asking for the size first: files under /proc
    // report a size of 0 although they have contents.
    while ((n = fread(block, 1, sizeof block, source)) > 0)
        if (fwrite(block, 1, n, dump) != n)
            break;
    fclose(source);
    // The stream's error flag stays set once a write fails, so this one test covers the tag line
    // and the blocks. An unreadable source is not a failure; only the dump's own writing counts.
    return !ferror(dump);
}

bool processExists(int processId)
{
    // Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs
    // to someone else. The test for a positive id matters, since kill takes 0 and negative numbers
    // as process groups.
    return processId > 0 && (kill(processId, 0) == 0 || errno == EPERM);
}

// Gives the dialog its turn between blocks, since the transfer runs on the thread that also serves
// the window. Does nothing when no hook is installed.
void processEventsOnce()
{
    if (coreHooks.dispatchPendingEvents)
        coreHooks.dispatchPendingEvents();
}

// Splits "host" or "host:port" (port 21 by default).
void splitServer(const char* server, wxString* host, unsigned short* port)
{
    const char* colon = strrchr(server, ':');
    *port = 21;
    if (!colon) {
        *host = bytesToWx(server);
        return;
    }
    *host = bytesToWx(std::string(server, colon).c_str());
    // A port that is not a number from 1 to 65535 leaves the default standing: "host:2121" gives
    // 2121, "host:70000" gives 21.
    long value = strtol(colon + 1, nullptr, 10);
    if (value > 0 && value < 65536)
        *port = static_cast<unsigned short>(value);
}

// One attempt to send the archive; false when it failed or was cancelled.
bool sendArchive(CrashDumpUploader& dialog, wxStaticText* progress, wxFileInputStream& archive, int64_t total,
                 const char* remoteName)
{
    wxFTP ftp;
    wxString host;
    unsigned short port;
    splitServer(crashReportServer(), &host, &port);
    wxIPV4address address;
    address.Hostname(host);
    address.Service(port);
    // A server without the folder refuses the report as one that refuses
    // the file does: the archive never lands anywhere else.
    bool ready = ftp.Connect(address) && ftp.ChDir("deposits");
    // A failed attempt leaves the archive read part of the way, so each attempt starts again from
    // its first byte.
    archive.SeekI(0);
    int64_t sent = 0;
    // Declared after ftp, so that on the early return for Cancel the stream is destroyed before
    // the connection it writes through.
    std::unique_ptr<wxOutputStream> upload(ready ? ftp.GetOutputStream(remoteName) : nullptr);
    bool ok = upload != nullptr;
    while (ok) {
        if (dialog.cancelRequested)
            return false;
        char text[80];
        // Shows what was sent before this block; the last block is counted only by the label set
        // after the loop.
        formatUploadProgress(text, sizeof text, sent, total);
        progress->SetLabel(text);
        char block[BLOCK_SIZE];
        archive.Read(block, sizeof block);
        size_t n = archive.LastRead();
        if (n == 0)
            break;
        upload->Write(block, n);
        ok = upload->LastWrite() == n;
        sent += static_cast<int64_t>(n);
        processEventsOnce();
    }
    // Close comes first in the expression so that it runs even after a short write. Its result
    // counts too: an upload that cannot be finished is a failed one.
    if (upload)
        ok = upload->Close() && ok;
    upload.reset();
    if (ok) {
        char text[80];
        formatUploadProgress(text, sizeof text, sent, total);
        progress->SetLabel(text);
        logMessage(8, "Crash dump sent: %s", text);
    }
    return ok;
}

// Takes the crash from message to sent archive. ok carries the outcome from step to step: once
// false, the dump is not written and nothing is sent, but the steps that must happen anyway, such
// as ending the crashed process, still run.
void uploadCrashDump(CrashDumpUploader& dialog, const char* message, uint32_t processId, uint32_t threadId, uintptr_t)
{
    logMessage(0, "Crash report for process %x, thread %x, report %x: %s", processId, threadId,
               static_cast<unsigned>(reportNumber), message);
    showCrashMessage(message);
    int pid = static_cast<int>(processId);
    // Without the process there is no /proc entry left to describe it, so the user is not asked at
    // all.
    bool ok = processExists(pid);
    if (ok)
        ok = askYesNo("Report Error to Morrane",
                      "Would you like to help us improve the quality of this software by uploading a crash dump "
                      "that was generated?");
    char dumpName[80], archiveName[96], folder[ZV_MAX_PATH], dumpPath[ZV_MAX_PATH], archivePath[ZV_MAX_PATH];
    makeCrashDumpName(dumpName, sizeof dumpName);
    snprintf(archiveName, sizeof archiveName, "%s.ZIP", dumpName);
    if (!osGetTempPath(folder, sizeof folder))
        zvassert("GetTempPathA(ZV_MAX_PATH, tempPath) != 0", "entry", __LINE__);
    // Folder and name are joined with nothing between them, so the folder has to end in its
    // separator. A result as large as the buffer means the path was cut.
    if (snprintf(dumpPath, sizeof dumpPath, "%s%s", folder, dumpName) >= static_cast<int>(sizeof dumpPath) ||
        snprintf(archivePath, sizeof archivePath, "%s%s", folder, archiveName) >= static_cast<int>(sizeof archivePath))
        zvassert("strlen(tempPath) + strlen(dumpName) < ZV_MAX_PATH", "entry", __LINE__);
    char backtracePath[ZV_MAX_PATH];
    bool haveBacktrace = findCrashBacktrace(backtracePath, sizeof backtracePath, pid);
    // Has to come before the process is ended: the status and memory map are read from /proc,
    // which loses them with the process.
    if (ok)
        ok = writeCrashDump(dumpPath, pid, haveBacktrace ? backtracePath : "");
    // The dump holds a copy by now if one was written; the file goes even when the user said No.
    if (haveBacktrace)
        remove(backtracePath);
    // The crashed process ends whatever the answer and the dump's fate.
    if (osTerminateProcess(pid, 99) != 0)
        logMessage(0, "Process %x could not be terminated.", processId);

    {
        // The block closes the archive and its streams before the file is opened again for
        // reading.
        int archiveHandle = osCreatePrivateFile(archivePath);
        if (archiveHandle < 0)
            return;
        wxFileOutputStream archiveFile(archiveHandle);
        wxZipOutputStream zip(archiveFile);
        ok = archiveFile.IsOk() && zip.PutNextEntry(bytesToWx(dumpName), wxDateTime::Now()) && ok;
        if (ok) {
            wxFileInputStream dump(bytesToWx(dumpPath));
            ok = dump.IsOk();
            char block[BLOCK_SIZE];
            while (ok) {
                dump.Read(block, sizeof block);
                size_t n = dump.LastRead();
                if (n == 0)
                    break;
                zip.Write(block, n);
                ok = zip.LastWrite() == n;
            }
        }
        // The zip stream goes first, because closing it writes the archive's directory into
        // archiveFile. Both closes run even when ok is already false.
        ok = zip.Close() && ok;
        ok = archiveFile.Close() && ok;
    }
    if (!ok)
        return;
    // The plain dump is removed only once the archive that holds it has been closed without an
    // error.
    remove(dumpPath);
    wxFileInputStream archive(bytesToWx(archivePath));
    if (!archive.IsOk()) {
        showBox("Auto Dump Uploader: failed opening file", archivePath);
        exitNow(0);
    }
    int64_t total = static_cast<int64_t>(archive.GetLength());

    // The dialog takes over the sizer and the controls and deletes them with itself, so nothing
    // here is freed by hand.
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dialog, wxID_ANY, "Crash dump file"), 0, wxALL, 10);
    sizer->Add(new wxStaticText(&dialog, wxID_ANY, bytesToWx(archivePath)), 0, wxALL, 10);
    wxStaticText* progress = new wxStaticText(&dialog, wxID_ANY, "Conneting to FTP Server");
    sizer->Add(progress, 0, wxALL, 10);
    sizer->Add(new wxButton(&dialog, CANCEL_BUTTON_ID, "Cancel"), 0, wxALIGN_CENTER_HORIZONTAL);
    dialog.SetSizerAndFit(sizer);
    // Shown without a modal loop, so that control returns here and the transfer can run while the
    // window is up.
    dialog.Show();
    processEventsOnce();

    // Ends on success, on Cancel or on a No to the retry question. Only success removes the
    // archive; otherwise it stays in the temporary folder.
    while (!dialog.cancelRequested) {
        if (sendArchive(dialog, progress, archive, total, archiveName)) {
            remove(archivePath);
            return;
        }
        // A cancelled attempt also comes back as false; this test keeps the retry question from
        // following a Cancel.
        if (dialog.cancelRequested)
            return;
        if (!askYesNo("Auto Dump Uploader", "FTP upload failed.  Would you like to retry"))
            dialog.cancelRequested = true;
    }
}

}  // namespace

const char* crashReportServer()
{
    const char* server = getenv("ZV_CRASH_REPORT_SERVER");
    // A variable that is set but empty counts as not set. The text belongs to the environment or
    // the program, so the caller must not free it.
    return server && *server ? server : "crashreports.morrane.com";
}

int makeCrashDumpName(char* buffer, size_t size)
{
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // Two hex digits a byte and the terminator. This part keeps apart the names made within the
    // same minute.
    char random[CRASH_RANDOM_BYTES * 2 + 1];
    osRandomHex(random, CRASH_RANDOM_BYTES);
    // tm_year counts from 1900 and tm_mon from 0, so 108 and 2 become 2008 and 03. As with any
    // snprintf, a result of size or more means the name was cut.
    return snprintf(buffer, size, "ZV_CRASH_DUMP%06i-%04i-%02i-%02i-%02i-%02i-%s.DMP", static_cast<int>(reportNumber),
                    local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, random);
}

void formatUploadProgress(char* buffer, size_t size, int64_t sent, int64_t total)
{
    // Whole percent, rounded down: 8192 of 20000 bytes is 819200 / 20000, shown as 40. The test
    // also keeps a total of 0 out of the division.
    int64_t percent = total > 0 ? sent * 100 / total : 100;
    snprintf(buffer, size, "%" PRId64 " / %" PRId64 " - %" PRId64 " %%", sent, total, percent);
}

bool writeCrashDump(const char* dumpPath, int processId, const char* backtracePath)
{
    // The dump holds the process's address map: only this user reads it,
    // and a file or link planted under its name is never written through.
    int handle = osCreatePrivateFile(dumpPath);
    // From here the stream owns the handle and fclose closes it; only when fdopen fails is the
    // handle still ours to close.
    FILE* dump = handle < 0 ? nullptr : fdopen(handle, "wb");
    if (!dump) {
        if (handle >= 0)
            close(handle);
        return false;
    }
    char path[64];
    bool ok = appendSection(dump, "backtrace", backtracePath);
    snprintf(path, sizeof path, "/proc/%d/status", processId);
    // The call stands before ok so that the section is written even if an earlier one failed; the
    // same holds for the maps.
    ok = appendSection(dump, "status", path) && ok;
    snprintf(path, sizeof path, "/proc/%d/maps", processId);
    ok = appendSection(dump, "maps", path) && ok;
    fprintf(dump, "[release]\n%s\n[build date]\n%s\n", getReleaseText(), BUILD_DATE);
    ok = !ferror(dump) && ok;
    // Buffered text may reach the disk only now, so a failing fclose makes the dump a failure too.
    return fclose(dump) == 0 && ok;
}

void writeOwnCrashDump(const char* backtracePath)
{
    char dumpName[80], folder[ZV_MAX_PATH], dumpPath[ZV_MAX_PATH];
    makeCrashDumpName(dumpName, sizeof dumpName);
    if (!osGetTempPath(folder, sizeof folder) ||
        snprintf(dumpPath, sizeof dumpPath, "%s%s", folder, dumpName) >= static_cast<int>(sizeof dumpPath))
        return;
    // The backtrace file is removed only after the dump that includes it is complete; if the dump
    // fails, it is kept.
    if (writeCrashDump(dumpPath, osCurrentProcessId(), backtracePath)) {
        logMessage(0, "Crash dump written to %s.", dumpPath);
        if (backtracePath[0])
            remove(backtracePath);
    }
}

void runCrashDumpUploader(const char* message, uint32_t processId, uint32_t threadId, uintptr_t exceptionPointers)
{
    setLogLevel(10);
    coreHooks.showFatalMessage = showUploaderErrorBox;
    // Lives until the upload is over, as uploadCrashDump and its attempts share this one dialog
    // and its cancel flag. It stays hidden until there is an archive to send.
    CrashDumpUploader dialog;
    uploadCrashDump(dialog, message, processId, threadId, exceptionPointers);
}
