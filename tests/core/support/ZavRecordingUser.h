// Test support for the Zav driver: a user that records every notification as a line of text, and
// a wait for conditions with a deadline.
#pragma once

#include "Quillon/protocols/ZavDriverUser.h"
#include "core/support/WaitFor.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zavtest {

// Texts as "Authenticated 1", "BootstrapVersion 33 1.2.3", "SerialNumber 0123456789abcdef",
// "ConfigReceived <path>"; paths in 8-bit form.
class RecordingUser : public IZavDriverUser
{
public:
    // One notification as text with the moment it was noted, so that tests can check the spacing
    // of events as well as their order.
    struct Entry
    {
        std::string text;
        std::chrono::steady_clock::time_point at;
    };

    // This and the other notifications only format their arguments and pass the line to Note,
    // which does the locking. A test compares the exact text, so a change of wording or spacing
    // here breaks expectations elsewhere.
    void OnAuthenticated(WORD value) override { Note("Authenticated " + std::to_string(value)); }
    void OnAuthenticateTimeout() override { Note("AuthenticateTimeout"); }
    void OnProductType(WORD type) override { Note("ProductType " + std::to_string(type)); }
    void OnBootstrapVersion(WORD type, BYTE major, BYTE minor, BYTE build) override
    {
        Note("BootstrapVersion " + Version(type, major, minor, build));
    }
    void OnSoftwareVersion(WORD type, BYTE major, BYTE minor, BYTE build) override
    {
        Note("SoftwareVersion " + Version(type, major, minor, build));
    }
    void OnSoftwareVersionTimeout() override { Note("SoftwareVersionTimeout"); }
    // Written as a word, not as 0 or 1. The prefix "Reset" also matches "ResetTimeout"; "Reset "
    // with the space does not.
    void OnReset(bool ok) override { Note(std::string("Reset ") + (ok ? "true" : "false")); }
    void OnResetTimeout() override { Note("ResetTimeout"); }
    void OnLinkConnected() override { Note("LinkConnected"); }
    void OnLinkDisconnected() override { Note("LinkDisconnected"); }
    void OnFlashSendFileReply(bool accepted, const CString& localPath,
                              const CString& remoteName) override
    {
        // Local path first, then remote name, separated by one space. Paths are not quoted, so a
        // space inside a path looks the same as the separator.
        Note(std::string("FlashSendFileReply ") + (accepted ? "true " : "false ") +
             Narrow(localPath) + " " + Narrow(remoteName));
    }
    void OnFlashSendFileTimeout(const CString& localPath, const CString& remoteName) override
    {
        Note("FlashSendFileTimeout " + Narrow(localPath) + " " + Narrow(remoteName));
    }
    void OnFlashSize(int value) override { Note("FlashSize " + std::to_string(value)); }
    void OnFlashPosition(int value) override { Note("FlashPosition " + std::to_string(value)); }
    void OnFlashStage(int stage) override { Note("FlashStage " + std::to_string(stage)); }
    void OnSendSize(int bytes) override { Note("SendSize " + std::to_string(bytes)); }
    void OnSendPosition(int bytes) override { Note("SendPosition " + std::to_string(bytes)); }
    void OnSendState(int state) override { Note("SendState " + std::to_string(state)); }
    void OnReceiveSize(int bytes) override { Note("ReceiveSize " + std::to_string(bytes)); }
    void OnReceivePosition(int bytes) override { Note("ReceivePosition " + std::to_string(bytes)); }
    void OnReceiveState(int state) override { Note("ReceiveState " + std::to_string(state)); }
    void OnConfigReceiveStarted(const CString& path) override
    {
        Note("ConfigReceiveStarted " + Narrow(path));
    }
    void OnConfigReceived(const CString& path) override { Note("ConfigReceived " + Narrow(path)); }
    void OnConfigReceiveFailed(const CString& path) override
    {
        Note("ConfigReceiveFailed " + Narrow(path));
    }
    void OnConfigSendStarted(const CString& path) override
    {
        Note("ConfigSendStarted " + Narrow(path));
    }
    void OnConfigSent(const CString& path) override { Note("ConfigSent " + Narrow(path)); }
    void OnConfigSendFailed(const CString& path) override
    {
        Note("ConfigSendFailed " + Narrow(path));
    }
    void OnLocalId(DWORD id, DWORD value) override
    {
        Note("LocalId " + std::to_string(id) + " " + std::to_string(value));
    }
    void OnLocalIdTimeout() override { Note("LocalIdTimeout"); }
    void OnCodingVersion(WORD type, WORD system, BYTE a, WORD b) override
    {
        Note("CodingVersion " + std::to_string(type) + " " + std::to_string(system) + " " +
             std::to_string(a) + " " + std::to_string(b));
    }
    void OnSerialNumber(const BYTE serial[8]) override
    {
        // Sixteen digits and the ending zero. Each round writes two digits and a zero at 2 * i,
        // and the next round overwrites that zero. The "%02x" keeps leading zeros, so the byte
        // 0x0A becomes "0a" and the text has a fixed length.
        char text[17];
        for (int i = 0; i < 8; ++i) {
            std::snprintf(text + 2 * i, 3, "%02x", serial[i]);
        }
        Note(std::string("SerialNumber ") + text);
    }

    // Returns a copy made under the lock, so the caller can walk through it while another thread
    // goes on adding entries.
    std::vector<std::string> Texts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> texts;
        for (const Entry& e : m_entries) {
            texts.push_back(e.text);
        }
        return texts;
    }
    // Like Texts, but with the times, for checks on how far apart two notifications came.
    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    // Entries that start with `prefix`.
    size_t Count(const std::string& prefix) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // `rfind` with position 0 tests the start of the text and nothing further in. The match is
        // plain text: "SendSize 1" also counts "SendSize 10" and "SendSize 128".
        return static_cast<size_t>(
            std::count_if(m_entries.begin(), m_entries.end(),
                          [&](const Entry& e) { return e.text.rfind(prefix, 0) == 0; }));
    }
    // Compares the whole text, unlike Count and WaitFor, which accept a prefix.
    bool Has(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::any_of(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.text == text; });
    }
    // Waits until an entry starting with `prefix` is there.
    bool WaitFor(const std::string& prefix, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is tested before the first sleep, so an entry that is already there
        // returns at once. That includes one left from an earlier step of the test; call Clear
        // before the action when a new one is meant. The result is false if the limit passes
        // without a match.
        return m_added.wait_for(lock, limit, [&] {
            return std::any_of(m_entries.begin(), m_entries.end(),
                               [&](const Entry& e) { return e.text.rfind(prefix, 0) == 0; });
        });
    }
    // Drops what was recorded so far. Entries noted after this call are kept, so clear before
    // starting the action under test, or its first notifications may be lost.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }
    // Only the entries that start with one of `prefixes`, in order.
    std::vector<std::string> Only(std::initializer_list<std::string> prefixes) const
    {
        std::vector<std::string> texts;
        // Works on the copy from Texts, so the mutex is not held here. Taking it in this method as
        // well would deadlock, because Texts locks it and std::mutex is not recursive.
        for (const std::string& text : Texts()) {
            for (const std::string& prefix : prefixes) {
                if (text.rfind(prefix, 0) == 0) {
                    texts.push_back(text);
                    // Stops at the first match, so a text that fits two of the prefixes is listed
                    // once.
                    break;
                }
            }
        }
        return texts;
    }

    static std::string Narrow(const CString& text)
    {
        std::string out;
        for (int i = 0; i < text.GetLength(); ++i) {
            const wchar_t c = text.GetAt(i);
            // Characters below 0x100 keep their value as one byte, so U+00E9 becomes 0xE9; higher
            // ones such as U+0416 become '?'. Two different paths can therefore give the same
            // text.
            out += c < 0x100 ? static_cast<char>(c) : '?';
        }
        return out;
    }

    // Adds a line of the test's own, in order with the notifications.
    void Note(std::string text)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The time is taken while the lock is held, so the times follow the order of the list
            // even when several threads add lines.
            m_entries.push_back({std::move(text), std::chrono::steady_clock::now()});
        }
        // Called after the inner block has released the mutex, so a woken waiter can take it
        // straight away. All waiters are woken because each may be looking for a different prefix.
        m_added.notify_all();
    }

private:
    static std::string Version(WORD type, BYTE major, BYTE minor, BYTE build)
    {
        // to_string turns the BYTE values into decimal digits; appending them to the string
        // directly would add them as characters.
        return std::to_string(type) + " " + std::to_string(major) + "." + std::to_string(minor) +
               "." + std::to_string(build);
    }

    // Mutable because the const readers have to lock it too. It guards `m_entries`.
    mutable std::mutex m_mutex;
    std::condition_variable m_added;
    std::vector<Entry> m_entries;
};

// For conditions outside the record, such as a file appearing. It polls about once a millisecond,
// while the member WaitFor is woken by Note.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    return testsupport::WaitFor(condition, limit);
}

} // namespace zavtest
