// An in-memory stand-in for the platform: top-level windows with captions,
// processes with sparse address spaces, and a log of every routine called.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/platform_routines.h"

namespace quellmark::testing {

class FakeProcess {
public:
    static constexpr std::uint32_t kPageSize = 4096;

    // Maps the pages that cover [address, address + size), zero-filled,
    // readable and writable.
    void Map(std::uint32_t address, std::uint32_t size);
    // Makes the pages that cover the range read-only, so writes to them fail.
    void Protect(std::uint32_t address, std::uint32_t size);
    // Reads that touch these bytes copy them as usual and still report
    // failure, as ReadProcessMemory may when a page goes away during the copy.
    void TearReads(std::uint32_t address, std::uint32_t size);

    bool IsMapped(std::uint32_t address) const;

    // Direct access for test setup and checks; the range must be mapped.
    void Poke(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    void PokeLong(std::uint32_t address, std::int32_t value);
    void PokeSingle(std::uint32_t address, float value);
    void PokeUtf16(std::uint32_t address, const std::u16string& text);
    std::vector<std::uint8_t> Peek(std::uint32_t address, std::uint32_t size) const;
    std::int32_t PeekLong(std::uint32_t address) const;
    std::uint32_t PeekBits(std::uint32_t address) const {
        return static_cast<std::uint32_t>(PeekLong(address));
    }

    // True when every byte was moved. A read that runs into an unmapped page
    // copies the bytes before it and then fails, as ReadProcessMemory may; a
    // write is all or nothing.
    bool Read(std::uint32_t address, void* buffer, std::size_t size) const;
    bool Write(std::uint32_t address, const void* buffer, std::size_t size);

private:
    struct Page {
        std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kPageSize);
        bool readOnly = false;
    };
    const Page* PageAt(std::uint32_t address) const;
    Page* PageAt(std::uint32_t address);
    // Copies from `address` on up to the first unmapped byte; how many it copied.
    std::size_t CopyOut(std::uint32_t address, std::uint8_t* out, std::size_t size) const;

    std::map<std::uint32_t, Page> pages_;  // by page number
    std::set<std::uint32_t> tornBytes_;
};

struct PlatformCall {
    enum class Kind { FindWindow, ProcessIdOfWindow, OpenProcess, Read, Write, Close };
    Kind kind;
    std::string caption;         // FindWindow
    std::uintptr_t value = 0;    // window, process id or handle argument
    std::uint32_t address = 0;   // Read, Write
    std::size_t size = 0;        // Read, Write
    std::vector<std::uint8_t> bytes;  // Write: the bytes given
};

class FakePlatform final : public PlatformRoutines {
public:
    // Starts a process with one top-level window, below all others; returns
    // its process id.
    std::uint32_t StartProcess(const std::string& caption);
    // Ends the process: its window goes and its handles stop working.
    void QuitProcess(std::uint32_t processId);
    // Puts the process's window above every other, where a search finds it
    // first, as when the user brings a second copy of the game to the front.
    void RaiseWindow(std::uint32_t processId);
    // The process destroys its window and makes a new one with the same
    // caption, on top; its memory stays.
    void RemakeWindow(std::uint32_t processId);
    // Opening this process fails, as for one of another user, and the
    // platform then gives `reason` as the cause.
    void DenyAccess(std::uint32_t processId, std::string reason = "Access is denied") {
        denied_[processId] = std::move(reason);
    }
    // The process quits right after `transfers` more reads or writes of its
    // memory, as a game that the user closes in the middle of an operation.
    void QuitAfterTransfers(std::uint32_t processId, std::size_t transfers) {
        quitCountdowns_[processId] = transfers;
    }
    // Runs `action` right after `calls` more calls of `kind` (Read or Write),
    // whatever they reached: the game changing under an operation, as when
    // the host starts another level.
    void RunAfter(PlatformCall::Kind kind, std::size_t calls, std::function<void()> action) {
        if (calls == 0) {
            action();
        } else {
            pendingActions_.push_back({kind, calls, std::move(action)});
        }
    }
    FakeProcess& Process(std::uint32_t processId) { return processes_.at(processId); }

    const std::vector<PlatformCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    std::size_t CountCalls(PlatformCall::Kind kind) const;
    std::vector<PlatformCall> CallsOf(PlatformCall::Kind kind) const;
    // Handles opened and not yet closed.
    std::size_t OpenHandleCount() const { return openHandles_.size(); }

    WindowId FindGameWindow(std::string_view caption) override;
    std::uint32_t ProcessIdOfWindow(WindowId window) override;
    ProcessHandle OpenGameProcess(std::uint32_t processId) override;
    bool ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                    std::size_t size) override;
    bool WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                     std::size_t size) override;
    void CloseProcess(ProcessHandle process) override;
    std::string OpenFailureReason() const override { return openFailure_; }

private:
    struct Window {
        WindowId id;
        std::string caption;
        std::uint32_t processId;
    };
    struct PendingAction {
        PlatformCall::Kind kind;
        std::size_t callsLeft;
        std::function<void()> action;
    };
    FakeProcess* ProcessOfHandle(ProcessHandle process);
    void CountTransfer(PlatformCall::Kind kind, ProcessHandle process);

    std::vector<Window> windows_;  // from the top down: the first match wins
    std::map<std::uint32_t, FakeProcess> processes_;
    std::map<ProcessHandle, std::uint32_t> openHandles_;
    std::map<std::uint32_t, std::string> denied_;  // with the reason given
    std::string openFailure_;
    std::map<std::uint32_t, std::size_t> quitCountdowns_;
    std::vector<PendingAction> pendingActions_;
    std::vector<PlatformCall> calls_;
    std::uint32_t nextProcessId_ = 0x100;
    WindowId nextWindow_ = 0x10010;
    ProcessHandle nextHandle_ = 0x40;
};

}  // namespace quellmark::testing
