// A fresh directory under the test's working directory, removed afterwards,
// so that Quellmark started there finds only the files a test put in it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace quellmark::e2e {

class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& prefix) {
        static std::atomic<int> count{0};
        path_ = std::filesystem::current_path() /
                (prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(count++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // As the directory list reports it.
    std::string Listed() const { return path_.string(); }

    void Add(const std::string& name, const std::vector<std::uint8_t>& bytes = {'x'}) const {
        std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    void AddDirectory(const std::string& name) const {
        std::filesystem::create_directories(path_ / name);
    }

private:
    std::filesystem::path path_;
};

}  // namespace quellmark::e2e
