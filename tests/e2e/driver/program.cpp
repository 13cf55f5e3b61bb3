/*
 * Launches the programs under test and owns their process handles, so that a child still running
 * when its Program is destroyed is terminated. Start builds the command line and, if asked, an
 * output file and a changed environment for the child. The paths of the programs live in one map,
 * filled by TakeProgramArguments and read by ProgramPath, so the arguments must be taken before
 * any path is looked up.
 */
#include "program.h"

#include <cstring>
#include <cwctype>
#include <map>

namespace quellmark::driver {
namespace {

constexpr DWORD kEndTimeoutMs = 5000;

std::map<std::string, std::string>& ProgramPaths() {
    // Built on first use, so it is ready whatever the order in which other static objects are
    // initialised.
    static std::map<std::string, std::string> paths;
    return paths;
}

// Quotes one argument so that CommandLineToArgvW and the C runtime give it
// back unchanged: backslashes double only where they precede a quote.
std::wstring QuoteArgument(const std::wstring& argument) {
    // An empty argument must be quoted, or it would vanish from the command line. Backslashes
    // alone need no quotes: C:\dir passes as it is.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, the pending backslashes are doubled and one more escapes the quote, so
        // one backslash and a quote become three backslashes and a quote. Before other characters
        // they stay as they were.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // The closing quote follows, so trailing backslashes are doubled or the last would escape it.
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::string ErrorText(DWORD error) { return "Windows error " + std::to_string(error); }

// This process's environment with `settings` ("NAME=value") put in, as the
// block CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT.
std::wstring EnvironmentWith(const std::vector<std::string>& settings) {
    std::map<std::wstring, std::wstring> variables;  // by upper-case name: Windows ignores case
    auto add = [&](const std::wstring& entry) {
        // The search starts at 1 because Windows keeps entries such as =C:=C:\dir, whose names
        // begin with an equals sign.
        const std::size_t equals = entry.find(L'=', 1);
        if (equals == std::wstring::npos) return;
        std::wstring name = entry.substr(0, equals);
        for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
        variables[name] = entry;
    };
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) add(entry);
        FreeEnvironmentStringsW(block);
    }
    // Added last, so a setting replaces an inherited variable of the same name, whatever its case.
    for (const std::string& setting : settings) add(Utf8ToWide(setting));
    std::wstring environment;
    for (const auto& [name, entry] : variables) {
        environment += entry;
        environment.push_back(L'\0');
    }
    // Each entry has its own null; this extra one ends the block.
    environment.push_back(L'\0');
    return environment;
}

}  // namespace

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
        // The handle held so far is closed before the new one is taken, or it would leak.
        Reset();
        handle_ = other.Release();
    }
    return *this;
}

HANDLE UniqueHandle::Release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
}

void UniqueHandle::Reset() {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
}

std::string ToWindowsPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    // Wine's own converter, looked up at run time: it exists only under Wine.
    using Converter = WCHAR*(CDECL*)(LPCSTR);
    const auto convert = reinterpret_cast<Converter>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    // On real Windows the lookup finds nothing and the path is used as given.
    if (convert == nullptr) return path;
    WCHAR* converted = convert(path.c_str());
    if (converted == nullptr) return path;
    std::string result = WideToUtf8(converted);
    // The converter allocates its result on the process heap, so it is freed there.
    HeapFree(GetProcessHeap(), 0, converted);
    return result;
}

Program Program::Start(const std::string& path, const std::vector<std::string>& arguments,
                       const std::string& workingDirectory, const StartOptions& options) {
    const std::wstring application = Utf8ToWide(ToWindowsPath(path));
    std::wstring commandLine = QuoteArgument(application);
    for (const std::string& argument : arguments) {
        commandLine += L' ';
        commandLine += QuoteArgument(Utf8ToWide(argument));
    }
    const std::wstring directory = Utf8ToWide(ToWindowsPath(workingDirectory));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    UniqueHandle output;
    if (!options.outputFile.empty()) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        // Append access with OPEN_ALWAYS keeps what the file already holds and puts each write at
        // its end, so output and errors can share the handle. The security attributes let the
        // child inherit it.
        output = UniqueHandle(CreateFileW(Utf8ToWide(ToWindowsPath(options.outputFile)).c_str(),
                                          FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          &inherited, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                          nullptr));
        // CreateFileW fails with INVALID_HANDLE_VALUE, not null. UniqueHandle treats only null as
        // empty, so the value is released here to keep it from being closed.
        if (output.Get() == INVALID_HANDLE_VALUE) {
            output.Release();
            throw DriverError("cannot open " + options.outputFile + ": " +
                              ErrorText(GetLastError()));
        }
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output.Get();
        startup.hStdError = output.Get();
    }
    std::wstring environment;
    // EnvironmentWith returns at least one null, so an empty string here means that no settings
    // were given and the child inherits this process's environment.
    if (!options.environment.empty()) environment = EnvironmentWith(options.environment);
    PROCESS_INFORMATION started{};
    // The command line is passed as a writable buffer because CreateProcessW may modify it.
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr,
                        output ? TRUE : FALSE,
                        environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT,
                        environment.empty() ? nullptr : environment.data(),
                        directory.empty() ? nullptr : directory.c_str(), &startup, &started)) {
        throw DriverError("cannot start " + path + ": " + ErrorText(GetLastError()));
    }
    CloseHandle(started.hThread);
    return Program(UniqueHandle(started.hProcess), started.dwProcessId);
}

Program::~Program() {
    // Waits directly instead of calling End, which can throw; a destructor must not.
    if (process_ && IsRunning()) {
        TerminateProcess(process_.Get(), 1);
        WaitForSingleObject(process_.Get(), kEndTimeoutMs);
    }
}

Program& Program::operator=(Program&& other) noexcept {
    if (this != &other) {
        if (process_ && IsRunning()) {
            TerminateProcess(process_.Get(), 1);
            WaitForSingleObject(process_.Get(), kEndTimeoutMs);
        }
        process_ = std::move(other.process_);
        id_ = other.id_;
    }
    return *this;
}

bool Program::IsRunning() const {
    // A wait of 0 ms only polls. It tells a running process from one that exited with code 259,
    // which GetExitCodeProcess also reports for a process still active.
    return process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
}

std::uint32_t Program::WaitForExit(Milliseconds timeout) const {
    if (!process_) throw DriverError("no process to wait for");
    if (WaitForSingleObject(process_.Get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
        throw DriverError("process " + std::to_string(id_) + " did not exit within " +
                          std::to_string(timeout.count()) + " ms");
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.Get(), &code);
    return code;
}

void Program::End() {
    if (!IsRunning()) return;
    TerminateProcess(process_.Get(), 1);
    // TerminateProcess returns before the process is gone, hence the wait.
    WaitForExit(Milliseconds(kEndTimeoutMs));
}

void TakeProgramArguments(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string flag = "--program";
        std::string value;
        // A final --program with nothing after it matches neither form and stays in the list as an
        // ordinary argument.
        if (argument == flag && i + 1 < argc) {
            value = argv[++i];
        } else if (argument.rfind(flag + "=", 0) == 0) {
            value = argument.substr(flag.size() + 1);
        } else {
            argv[kept++] = argv[i];
            continue;
        }
        // Splits at the first equals sign, so the path may contain others. A name given twice
        // keeps the later path.
        const std::size_t equals = value.find('=');
        if (equals == std::string::npos) throw DriverError("--program takes NAME=PATH: " + value);
        ProgramPaths()[value.substr(0, equals)] = value.substr(equals + 1);
    }
    argc = kept;
    // The kept arguments were moved to the front, and the list must again end in a null pointer.
    // With the test's name, --program, gamesim=PATH and one other argument, `argc` goes from 4 to
    // 2.
    argv[argc] = nullptr;
}

std::string ProgramPath(const std::string& name) {
    const auto found = ProgramPaths().find(name);
    if (found == ProgramPaths().end()) {
        throw DriverError("no path for the program " + name + "; give --program " + name +
                          "=PATH on the command line");
    }
    return found->second;
}

}  // namespace quellmark::driver
