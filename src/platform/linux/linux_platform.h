// The six platform routines on Linux, for a game that runs under Wine or
// Proton: the window found over XCB, its process named by the X server
// (XRes), its memory read and written through /proc/PID/mem.
//
// Two things are kept from one transfer cycle to the next, each behind a
// switch so that a test or a benchmark can set both sides in one run:
// - the window mirror (window_mirror.h): what the search needs, kept current
//   by the server's events, so that a search while nothing changed is no
//   round trip; off, every search asks the server afresh (window_search.h);
// - the game's memory descriptor (kept_game_memory.h), while the mirror has
//   seen the game's window neither go nor change: OpenGameProcess hands it
//   out again and CloseProcess leaves it open. It is closed when the window
//   goes, its caption or its owner changes, a transfer through it fails or
//   another caption is asked for; it needs the mirror.
// Every cycle still asks all six routines, in the same order, with the same
// outcomes.
#pragma once

#include <string_view>

#include "game/platform_routines.h"
#include "platform/linux/display_connection.h"
#include "platform/linux/kept_game_memory.h"
#include "platform/linux/process_memory.h"
#include "platform/linux/window_mirror.h"
#include "platform/linux/window_search.h"

namespace quellmark {

class LinuxPlatform final : public PlatformRoutines {
public:
    // Connected to `displayName` (empty for $DISPLAY) now, and never again.
    explicit LinuxPlatform(std::string_view displayName = {});
    // Over a connection the caller made.
    explicit LinuxPlatform(XcbConnection connection);
    ~LinuxPlatform() override;

    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    WindowId FindGameWindow(std::string_view caption) override;
    std::uint32_t ProcessIdOfWindow(WindowId window) override;
    ProcessHandle OpenGameProcess(std::uint32_t processId) override;
    bool ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                    std::size_t size) override;
    bool WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                     std::size_t size) override;
    void CloseProcess(ProcessHandle process) override;
    std::string OpenFailureReason() const override { return refusal_.reason; }

    // Both on by default.
    void UseWindowMirror(bool use);
    void KeepGameMemory(bool keep) { kept_.SetEnabled(keep); }
    bool UsesWindowMirror() const { return mirrored_; }
    bool KeepsGameMemory() const { return kept_.Enabled(); }

    // Takes the server's events that have come by now, without waiting: a
    // toolkit's loop calls it whenever the connection's descriptor is
    // readable, so that the events do not pile up in the server while no
    // search runs, and the kept descriptor of a game whose window has gone is
    // closed then.
    void TakeEvents();
    int EventDescriptor() const { return display_.Descriptor(); }

    // The latest refused open in full, for PermissionNotice.
    const OpenRefusal& LastRefusal() const { return refusal_; }

    // The connection to the X server broke: no window is found any more.
    bool ConnectionLost() const { return display_.Lost(); }

    // What the tests and the benchmark look into: the connection, the
    // mirror, and how many times a game's memory was opened.
    DisplayConnection& Display() { return display_; }
    const WindowMirror& Mirror() const { return mirror_; }
    std::uint64_t MemoryOpens() const { return memoryOpens_; }

private:
    DisplayConnection display_;
    GameWindowSearch search_;
    WindowMirror mirror_;
    bool mirrored_ = false;
    KeptGameMemory kept_;
    // The latest search's window and the process the server named for it;
    // given once, to the ProcessIdOfWindow that follows.
    FoundWindow found_;
    // The process the latest ProcessIdOfWindow named, and when its window was
    // first seen: the OpenGameProcess that follows refuses a process of that
    // number that started later.
    FoundWindow named_;
    OpenRefusal refusal_;
    std::uint64_t memoryOpens_ = 0;
};

}  // namespace quellmark
