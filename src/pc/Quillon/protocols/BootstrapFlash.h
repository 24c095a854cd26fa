// The bootloader console flasher: updates a legacy device's software through the text console of
// its bootloader, on a worker thread of its own.
#pragma once

#include "Quillon/link/SerialInterfaceUser.h"
#include "Quillon/protocols/BootstrapFlashUser.h"
#include "Quillon/protocols/WorkerGate.h"
#include "framework/core/CString.h"
#include "framework/core/Types.h"

#include <string>

class ISerialInterface;

// The 16 bytes that wake the console, written as two writes of 8 before anything is read.
extern const BYTE kBootstrapWakeSequence[16];
// The console speaks this rate until it confirms "baud 115200".
constexpr int kBootstrapConsoleBaud = 19200;
constexpr int kBootstrapFlashBaud = 115200;

// The pauses that give the console time for what it does meanwhile: to switch its echo off, to
// enter its flashing mode, and to take in the image (after every 10th chunk of the upload).
struct BootstrapFlashPauses
{
    DWORD afterEchoOffMs = 2000;
    DWORD afterFlashModeMs = 1000;
    DWORD uploadMs = 5;
};

// The setting that holds the console's access word (an environment variable).
constexpr const char* kBootstrapAccessWordSetting = "QUILLON_CONSOLE_ACCESS_WORD";
// The access word: the setting as read on first use, for the rest of the run. Never log or show it.
const std::string& BootstrapAccessWord();
// The word a setting's value gives: the value when it is 1 to 64 printable characters without
// line ends (which would let the setting type console commands of its own), else the default.
std::string BootstrapAccessWordFrom(const char* setting);

// The status lines of the programming phase, assembled from the device's bytes as they come in
// any number of reads: CR is dropped, LF ends a line, and a line of 255 characters ends at the
// next byte, which is dropped with it. Each line is reported to the user as it ends.
class CBootstrapStatusLines
{
public:
    enum class Verdict
    {
        Continue,  // no line so far decided the run
        Succeeded, // "OK": stage 12 was reported
        Failed,    // "ERROR"
    };

    static constexpr int kLineLimit = 255;

    explicit CBootstrapStatusLines(IBootstrapFlashUser* user);

    // Takes `size` bytes in order, until a line decides the run: the bytes after it are not looked
    // at, and nothing may be taken after a verdict other than Continue.
    Verdict Take(const BYTE* data, int size);

private:
    Verdict TestLine() const;

    IBootstrapFlashUser* m_pUser;
    std::string m_line;
};

// One run logs in at 19200 baud, moves the console and the link to 115200, enters the flashing
// mode, sends the image file unchanged and follows the device's status lines, then resets the
// device. Every pause of the run ends early when the flasher is stopped, and the worker tests the
// running flag after each of them, between its steps and between upload chunks: a Stop ends the
// run within one read of the link, without a notification and without the reset.
//
// Construction, Start, Stop and destruction belong to one thread (the user-interface thread): the
// thread gate is a critical section, released and taken there.
class CBootstrapFlash : public ISerialInterfaceUser
{
public:
    explicit CBootstrapFlash(IBootstrapFlashUser* user);
    // Stops a worker that was started.
    ~CBootstrapFlash() override;

    CBootstrapFlash(const CBootstrapFlash&) = delete;
    CBootstrapFlash& operator=(const CBootstrapFlash&) = delete;

    // Listens to `link` and starts a run that sends `imagePath`; returns once the worker holds the
    // gate. Nothing while a worker was started and not yet stopped, even one that has ended.
    // Without a link the run fails at once with kFlashFailedNoConsole and writes nothing.
    void Start(ISerialInterface* link, const CString& imagePath);
    // Stops listening, clears the running flag and waits until the worker has ended.
    void Stop();
    // Before Start: tests take pauses away to show what they are for.
    void SetPauses(const BootstrapFlashPauses& pauses) { m_pauses = pauses; }

    // The flasher polls the link; it listens only so that no other component reads it.
    void OnDataAvailable() override {}
    void OnSpareEvent() override {}
    void OnConnected() override {}
    void OnDisconnected() override {}

private:
    static constexpr int kBufferSize = 100;

    static UINT FlashThread(void* flasher);
    // The steps up to the programming phase; false when the run was stopped at one of the tests
    // that end it without a notification and without the reset.
    bool Run();
    // Waits `ms`, or less once a Stop came; false when the run is stopping.
    bool Pause(DWORD ms);
    bool WakeAndLogin();
    bool BreakIn();
    bool EchoOff();
    bool SetConsoleBaud();
    bool StartFlash();
    bool UploadImage();
    bool AwaitProgramming();

    void Write(const char* text);
    // One read into m_buffer, zero-terminated after what came; the bytes read.
    int ReadReply();
    // The last reply's bytes contain `text` (a 0x00 among them hides nothing after it).
    bool ReplyContains(int received, const char* text) const;

    ISerialInterface* m_pLink = nullptr;
    IBootstrapFlashUser* m_pUser;
    // The worker's running flag, wake event (set only by Stop: it ends the pauses) and thread
    // gate. The thread is kept after its end, so that Stop waits for the thread itself and not
    // just the gate.
    CWorkerGate m_gate{CWorkerGate::Join::GateAndThread};
    CString m_imagePath;
    BYTE m_buffer[kBufferSize + 1] = {};
    BootstrapFlashPauses m_pauses;
};
