// The receiver of the bootloader console flasher's reports: stages, upload and programming
// progress, and failure codes.
#pragma once

// Stages reported through OnStage, in the order a run passes them.
constexpr int kFlashStageBegun = 1;        // before the console is woken
constexpr int kFlashStageLoggedIn = 3;     // the first login reached the console; echo off next
constexpr int kFlashStageBaudChange = 4;   // the console is asked to change its rate
constexpr int kFlashStageFlashMode = 5;    // the bootloader is asked for its flashing mode
constexpr int kFlashStageUpload = 6;       // the upload of the image begins
constexpr int kFlashStageAwaiting = 7;     // the upload is done; status lines are awaited
constexpr int kFlashStageOpening = 9;      // the device reports "OPENING"
constexpr int kFlashStageMd5Check = 10;    // the device reports "MD5 CHECK"
constexpr int kFlashStageProgramming = 11; // the device reports "PROGRAMMING"
constexpr int kFlashStageSucceeded = 12;   // the device reports "OK"

// Failure codes reported through OnFailed.
enum FlashFailure : int
{
    kFlashFailedNoConsole = 1,   // neither login nor break-in got a usable answer
    kFlashFailedBaud = 2,        // the change to 115200 baud was not confirmed
    kFlashFailedFlashMode = 3,   // no flashing mode, or the image file failed
    kFlashFailedProgramming = 4, // "ERROR" while programming, or the device fell silent
};

// Every notification arrives on the flasher's worker thread: store the values and post a message,
// touch no window, and never stop the flasher from here.
class IBootstrapFlashUser
{
public:
    virtual ~IBootstrapFlashUser() = default;
    virtual void OnStage(int stage) { (void)stage; }
    // The image's length and the bytes sent so far, from (total, 0) to (total, total).
    virtual void OnUploadProgress(int totalBytes, int sentBytes)
    {
        (void)totalBytes;
        (void)sentBytes;
    }
    // 10, 20, ... 100, as the device reports its programming.
    virtual void OnProgrammingProgress(int percent) { (void)percent; }
    // Once per run, followed by the reset of the device while the flasher still runs.
    virtual void OnFailed(FlashFailure code) { (void)code; }
};
