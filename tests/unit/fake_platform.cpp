/*
 * Simulates 32-bit processes whose memory is a sparse map of 4096-byte pages, and the windows and
 * handles through which they are reached. A caption leads to a window, the window to a process id,
 * and the id to a handle. Each read or write looks the process up again from its handle, so
 * handles to a process that has quit fail without being closed. The routines log a call before
 * acting on it, and scheduled actions and quits happen only after the bytes have moved. Pages must
 * be mapped before they can be protected or poked.
 */
#include "fake_platform.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace quellmark::testing {
namespace {

// Compares without regard to case, so a search for "GAME" finds a window captioned "Game".
bool CaptionsMatch(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal takes its length from the first range alone and
    // would run past the end of a shorter second one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, which a plain char above
               // 127 may become, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Pages touched by [address, address + size), wrapping at 32 bits.
template <typename Visit>
void ForEachPage(std::uint32_t address, std::uint64_t size, Visit visit) {
    // With size 0 the subtraction below would go wrong: at address 0 it wraps to the largest
    // 64-bit value and the loop would run over a vast number of pages.
    if (size == 0) return;
    const std::uint64_t first = address / FakeProcess::kPageSize;
    // The sum is taken in 64 bits, so a range past the top of the address space keeps last at or
    // above first. For example, 4 bytes at 0x1FFE touch pages 1 and 2.
    const std::uint64_t last = (address + size - 1) / FakeProcess::kPageSize;
    for (std::uint64_t page = first; page <= last; ++page) {
        // Brings page numbers past the top back to the bottom: 8192 bytes at 0xFFFFF000 visit
        // pages 0xFFFFF and 0.
        visit(static_cast<std::uint32_t>(page & 0xFFFFF));
    }
}

}  // namespace

// Null means the address is unmapped.
const FakeProcess::Page* FakeProcess::PageAt(std::uint32_t address) const {
    const auto found = pages_.find(address / kPageSize);
    return found == pages_.end() ? nullptr : &found->second;
}

FakeProcess::Page* FakeProcess::PageAt(std::uint32_t address) {
    const auto found = pages_.find(address / kPageSize);
    return found == pages_.end() ? nullptr : &found->second;
}

void FakeProcess::Map(std::uint32_t address, std::uint32_t size) {
    // try_emplace leaves a page that already exists as it is, so overlapping Map calls keep its
    // bytes and its read-only mark.
    ForEachPage(address, size, [&](std::uint32_t page) { pages_.try_emplace(page); });
}

void FakeProcess::Protect(std::uint32_t address, std::uint32_t size) {
    // Protection covers whole pages, neighbours of the range included; at() throws if one of them
    // is not mapped.
    ForEachPage(address, size, [&](std::uint32_t page) { pages_.at(page).readOnly = true; });
}

void FakeProcess::TearReads(std::uint32_t address, std::uint32_t size) {
    for (std::uint32_t i = 0; i < size; ++i) tornBytes_.insert(address + i);
}

bool FakeProcess::IsMapped(std::uint32_t address) const { return PageAt(address) != nullptr; }

// Looks up the page for each byte, so a range may cross pages or wrap past the top address, and
// the count returned is exact at the first gap.
std::size_t FakeProcess::CopyOut(std::uint32_t address, std::uint8_t* out,
                                 std::size_t size) const {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t at = address + static_cast<std::uint32_t>(i);
        const Page* page = PageAt(at);
        if (!page) return i;
        out[i] = page->bytes[at % kPageSize];
    }
    return size;
}

bool FakeProcess::Read(std::uint32_t address, void* buffer, std::size_t size) const {
    // The copy comes before the torn-byte check, so the buffer is already filled when a torn read
    // reports failure.
    if (CopyOut(address, static_cast<std::uint8_t*>(buffer), size) != size) return false;
    for (std::size_t i = 0; i < size; ++i) {
        if (tornBytes_.count(address + static_cast<std::uint32_t>(i))) return false;
    }
    return true;
}

bool FakeProcess::Write(std::uint32_t address, const void* buffer, std::size_t size) {
    // Checks the whole range before changing a byte; this first pass is what makes a write all or
    // nothing.
    for (std::size_t i = 0; i < size; ++i) {
        const Page* page = PageAt(address + static_cast<std::uint32_t>(i));
        if (!page || page->readOnly) return false;
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t at = address + static_cast<std::uint32_t>(i);
        PageAt(at)->bytes[at % kPageSize] = in[i];
    }
    return true;
}

// Ignores read-only marks, so a test can still change protected pages. Bytes before an unmapped
// one are already stored when it throws.
void FakeProcess::Poke(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint32_t at = address + static_cast<std::uint32_t>(i);
        Page* page = PageAt(at);
        if (!page) throw std::out_of_range("Poke outside the mapped pages");
        page->bytes[at % kPageSize] = bytes[i];
    }
}

void FakeProcess::PokeLong(std::uint32_t address, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    // Lowest byte first: 0x00700000 is stored as 00 00 70 00.
    Poke(address, {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                   static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)});
}

void FakeProcess::PokeSingle(std::uint32_t address, float value) {
    std::uint32_t bits;
    // Copies the bit pattern instead of converting the number, so 1.0f is stored as 0x3F800000.
    std::memcpy(&bits, &value, sizeof bits);
    PokeLong(address, static_cast<std::int32_t>(bits));
}

// Writes two bytes per unit, low byte first, and adds no terminator.
void FakeProcess::PokeUtf16(std::uint32_t address, const std::u16string& text) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    Poke(address, bytes);
}

std::vector<std::uint8_t> FakeProcess::Peek(std::uint32_t address, std::uint32_t size) const {
    std::vector<std::uint8_t> bytes(size);
    if (CopyOut(address, bytes.data(), size) != size) {
        throw std::out_of_range("Peek outside the mapped pages");
    }
    return bytes;
}

std::int32_t FakeProcess::PeekLong(std::uint32_t address) const {
    const auto b = Peek(address, 4);
    // The top byte is widened to unsigned before its shift, since a value of 0x80 or more would
    // not fit in a signed int.
    return static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 |
                                     static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint32_t FakePlatform::StartProcess(const std::string& caption) {
    const std::uint32_t processId = nextProcessId_;
    nextProcessId_ += 4;
    processes_.try_emplace(processId);
    // Added at the end, which is the bottom of the window order.
    windows_.push_back({nextWindow_, caption, processId});
    nextWindow_ += 2;
    return processId;
}

void FakePlatform::QuitProcess(std::uint32_t processId) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [&](const Window& w) { return w.processId == processId; }),
                   windows_.end());
    // Handles to the process stay in openHandles_ and still count as open until CloseProcess is
    // called on them.
    processes_.erase(processId);
}

void FakePlatform::RaiseWindow(std::uint32_t processId) {
    // The partition is stable, so the other windows keep their order among themselves.
    std::stable_partition(windows_.begin(), windows_.end(),
                          [&](const Window& w) { return w.processId == processId; });
}

void FakePlatform::RemakeWindow(std::uint32_t processId) {
    const auto found = std::find_if(windows_.begin(), windows_.end(),
                                    [&](const Window& w) { return w.processId == processId; });
    if (found == windows_.end()) throw std::logic_error("RemakeWindow of a process without one");
    // Copied because the erase below invalidates the iterator. The new window gets a fresh id, so
    // the old id no longer leads to the process.
    const std::string caption = found->caption;
    windows_.erase(found);
    windows_.insert(windows_.begin(), {nextWindow_, caption, processId});
    nextWindow_ += 2;
}

std::size_t FakePlatform::CountCalls(PlatformCall::Kind kind) const {
    return static_cast<std::size_t>(std::count_if(
        calls_.begin(), calls_.end(), [&](const PlatformCall& c) { return c.kind == kind; }));
}

std::vector<PlatformCall> FakePlatform::CallsOf(PlatformCall::Kind kind) const {
    std::vector<PlatformCall> found;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(found),
                 [&](const PlatformCall& c) { return c.kind == kind; });
    return found;
}

WindowId FakePlatform::FindGameWindow(std::string_view caption) {
    calls_.push_back({PlatformCall::Kind::FindWindow, std::string(caption)});
    // Goes from the top down, so of two windows with matching captions the upper one is found.
    for (const Window& window : windows_) {
        if (CaptionsMatch(window.caption, caption)) return window.id;
    }
    return 0;
}

std::uint32_t FakePlatform::ProcessIdOfWindow(WindowId window) {
    calls_.push_back({PlatformCall::Kind::ProcessIdOfWindow, {}, window});
    for (const Window& w : windows_) {
        if (w.id == window) return w.processId;
    }
    return 0;
}

ProcessHandle FakePlatform::OpenGameProcess(std::uint32_t processId) {
    calls_.push_back({PlatformCall::Kind::OpenProcess, {}, processId});
    // Denial is tested before existence, so a denied id gives its reason even when no such process
    // is running. Handles opened earlier go on working.
    if (const auto denied = denied_.find(processId); denied != denied_.end()) {
        openFailure_ = denied->second;
        return 0;
    }
    if (!processes_.count(processId)) {
        // Drops the reason left by an earlier denial, which would otherwise be reported for this
        // failure too.
        openFailure_.clear();
        return 0;
    }
    // Each open gives a new handle, even for the same process, so each needs its own close.
    const ProcessHandle handle = nextHandle_;
    nextHandle_ += 4;
    openHandles_[handle] = processId;
    return handle;
}

FakeProcess* FakePlatform::ProcessOfHandle(ProcessHandle process) {
    const auto handle = openHandles_.find(process);
    if (handle == openHandles_.end()) return nullptr;
    const auto found = processes_.find(handle->second);
    return found == processes_.end() ? nullptr : &found->second;
}

// Called after each read or write, failed ones included. Actions run first, in the order they were
// added, and then the quit countdown of the process behind the handle moves on.
void FakePlatform::CountTransfer(PlatformCall::Kind kind, ProcessHandle process) {
    // Taken out first, since an action may add others or end the process.
    std::vector<std::function<void()>> due;
    for (auto pending = pendingActions_.begin(); pending != pendingActions_.end();) {
        // Only calls of the action's own kind count down; one due after 2 reads is untouched by a
        // write between them.
        if (pending->kind == kind && --pending->callsLeft == 0) {
            due.push_back(std::move(pending->action));
            pending = pendingActions_.erase(pending);
        } else {
            ++pending;
        }
    }
    for (const auto& action : due) action();

    // Looked up after the actions have run, since one of them may have closed this handle.
    const auto handle = openHandles_.find(process);
    if (handle == openHandles_.end()) return;
    const std::uint32_t processId = handle->second;
    const auto countdown = quitCountdowns_.find(processId);
    if (countdown == quitCountdowns_.end()) return;
    // The test for 0 keeps the unsigned count from wrapping. A countdown of 2 drops to 1 on the
    // first transfer and ends the process after the second.
    if (countdown->second == 0 || --countdown->second == 0) {
        quitCountdowns_.erase(countdown);
        QuitProcess(processId);
    }
}

bool FakePlatform::ReadMemory(ProcessHandle process, std::uint32_t address, void* buffer,
                              std::size_t size) {
    calls_.push_back({PlatformCall::Kind::Read, {}, process, address, size});
    FakeProcess* target = ProcessOfHandle(process);
    // The result is settled before CountTransfer, which may end the process and leave target
    // dangling.
    const bool moved = target && target->Read(address, buffer, size);
    CountTransfer(PlatformCall::Kind::Read, process);
    return moved;
}

bool FakePlatform::WriteMemory(ProcessHandle process, std::uint32_t address, const void* buffer,
                               std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // The bytes are logged even if the write then fails, so the log shows what was attempted.
    calls_.push_back({PlatformCall::Kind::Write, {}, process, address, size,
                      std::vector<std::uint8_t>(bytes, bytes + size)});
    FakeProcess* target = ProcessOfHandle(process);
    const bool moved = target && target->Write(address, buffer, size);
    CountTransfer(PlatformCall::Kind::Write, process);
    return moved;
}

void FakePlatform::CloseProcess(ProcessHandle process) {
    calls_.push_back({PlatformCall::Kind::Close, {}, process});
    // The process itself goes on running, and closing an unknown handle changes nothing but the
    // log.
    openHandles_.erase(process);
}

}  // namespace quellmark::testing
