// The events a ZMODEM session reports to its owner, which the Zav driver passes on to its user as
// transfer states.
#pragma once

// What IZmodemUser::OnZmodemSendEvent reports; its value is 0 unless said.
enum ZmodemSendEvent : int
{
    kZmodemSendStarted = 0, // the receiver asked for the data
    kZmodemSendFinished = 1,
    kZmodemSendAborted = 2,
    kZmodemSendCancelled = 3,
    kZmodemSendStopped = 4,
    kZmodemSendTimeout = 5,
    kZmodemSendSize = 6,     // value: the file's size in bytes
    kZmodemSendDate = 7,     // value: the file's modification time, seconds since 1970 (UTC)
    kZmodemSendPosition = 8, // value: the file position after the block just sent
};

// What IZmodemUser::OnZmodemReceiveEvent reports; its value is 0 unless said.
enum ZmodemReceiveEvent : int
{
    kZmodemReceiveStarted = 0,
    kZmodemReceiveFinished = 1,
    kZmodemReceiveAborted = 2,
    kZmodemReceiveCancelled = 3,
    kZmodemReceiveStopped = 4,
    kZmodemReceiveSize = 5,     // value: the size the sender announced
    kZmodemReceivePosition = 7, // value: the file position after the data just written
};
