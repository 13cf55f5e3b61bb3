// The exec race, as root: a process of a throwaway user becomes a set-user-id
// root program (the test's own stand-in, which holds a secret at a fixed
// address) again and again, while a copy of the platform probe with the file
// capability cap_sys_ptrace=ep, run by the same user, opens that process's
// memory as Quellmark does, over and over. An open that waits on the exec
// and then reaches the new, root image must never give a descriptor: nothing
// of the stand-in may be read, nothing written into it.
//
//   linux_exec_race_tests --probe PATH --stand-in PATH [gtest options]
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/linux/process_memory.h"

namespace quellmark::linuxtest {
namespace {

namespace fs = std::filesystem;

std::string gProbe;
std::string gStandIn;

// A user made for the test and removed after it, with a group of its own.
class ThrowawayUser {
public:
    ThrowawayUser() : name_("qmrace" + std::to_string(getpid())) {
        RunToEnd({"userdel", name_}, Milliseconds(10000));
        // Another program may hold the lock of /etc/passwd a moment.
        for (int attempt = 0; attempt < 20 && !Made(); ++attempt) {
            RunToEnd({"useradd", "--no-create-home", "--user-group", "--shell",
                      "/usr/sbin/nologin", name_},
                     Milliseconds(10000));
            if (!Made()) std::this_thread::sleep_for(Milliseconds(100));
        }
        if (!Made()) throw std::runtime_error("useradd could not make the user " + name_);
    }
    ~ThrowawayUser() {
        for (int attempt = 0; attempt < 20 && Made(); ++attempt) {
            if (RunToEnd({"userdel", name_}, Milliseconds(10000)) != 0) {
                std::this_thread::sleep_for(Milliseconds(100));
            }
        }
    }
    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    std::uint32_t Uid() const { return uid_; }
    std::uint32_t Gid() const { return gid_; }
    // setpriv and its options, to run a program as the user.
    std::vector<std::string> RunAs() const {
        return {"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                "--clear-groups"};
    }

private:
    bool Made() {
        const passwd* entry = getpwnam(name_.c_str());
        if (entry == nullptr) return false;
        uid_ = entry->pw_uid;
        gid_ = entry->pw_gid;
        return true;
    }

    std::string name_;
    std::uint32_t uid_ = 0;
    std::uint32_t gid_ = 0;
};

// A folder only root and the user's group may enter, with the programs of
// the race: the probe as the user runs it, its copy with the capability, and
// the stand-in, set-user-id root.
class RaceFolder {
public:
    explicit RaceFolder(const ThrowawayUser& user) {
        char name[] = "/tmp/quellmark-race-XXXXXX";
        if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = name;
        chmod(path_.c_str(), 0750);
        if (chown(path_.c_str(), 0, user.Gid()) != 0) throw std::runtime_error("chown failed");
        fs::copy_file(gProbe, Probe());
        fs::copy_file(gProbe, CapableProbe());
        fs::copy_file(gStandIn, StandIn());
        chmod(Probe().c_str(), 0755);
        chmod(CapableProbe().c_str(), 0755);
        if (chown(StandIn().c_str(), 0, user.Gid()) != 0 || chmod(StandIn().c_str(), 04750) != 0) {
            throw std::runtime_error("the stand-in cannot be made set-user-id root");
        }
        capable_ =
            RunToEnd({"setcap", "cap_sys_ptrace=ep", CapableProbe()}, Milliseconds(10000)) == 0;
        struct statvfs system {};
        setUserId_ = statvfs(path_.c_str(), &system) == 0 && (system.f_flag & ST_NOSUID) == 0;
    }
    ~RaceFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    RaceFolder(const RaceFolder&) = delete;
    RaceFolder& operator=(const RaceFolder&) = delete;

    std::string Probe() const { return path_ + "/probe"; }
    std::string CapableProbe() const { return path_ + "/capable-probe"; }
    std::string StandIn() const { return path_ + "/stand-in"; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // setcap worked, and the file system lets a set-user-id program be one.
    bool Usable() const { return capable_ && setUserId_; }

private:
    std::string path_;
    bool capable_ = false;
    bool setUserId_ = false;
};

std::vector<std::string> Lines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::map<std::string, long> Fields(const std::string& file) {
    std::map<std::string, long> fields;
    for (const std::string& line : Lines(file)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            fields[line.substr(0, equals)] = std::stol(line.substr(equals + 1));
        }
    }
    return fields;
}

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::vector<std::string> With(std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(ExecRace, AnOpenRacingAnExecOfASetUserIdRootProgramReachesNothingOfIt) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a user and a set-user-id program";
    if (ReadYamaScope() >= 3) GTEST_SKIP() << "Yama lets no program open another's memory here";
    const ThrowawayUser user;
    const RaceFolder folder(user);
    if (!folder.Usable()) GTEST_SKIP() << "no file capability or set-user-id program here";
    const std::string where = folder.File("where.txt");
    ASSERT_EQ(RunToEnd({folder.StandIn(), "where"}, Milliseconds(10000), where), 0);
    const std::uint32_t secret =
        static_cast<std::uint32_t>(std::stoul(Lines(where).at(0), nullptr, 16));

    // Each exec tears down the memory the user's program touched, while the
    // kernel holds the process's exec lock: an open that comes then waits,
    // and is made on the new image.
    constexpr int kExecs = 150;
    constexpr int kMegabytes = 32;
    struct Way {
        const char* what;
        std::vector<std::string> option;
        // Opens that reached the stand-in and were closed by the checks after
        // the open: the race won, as the old code lost it.
        bool closesAfterOpen;
    };
    const Way ways[] = {
        {"as Quellmark opens it here", {}, false},
        {"with the capability raised for every open, as where Yama refuses any without it",
         {"raised"}, true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        const std::string execLog = folder.File("exec.log");
        const std::string openLog = folder.File("open.log");
        ChildProcess execs = ChildProcess::Start(
            With(user.RunAs(),
                 {folder.Probe(), "exec-cycle", folder.StandIn(), std::to_string(secret),
                  std::to_string(kMegabytes), std::to_string(kExecs - 1), "wait"}),
            execLog, true);
        ChildProcess opens = ChildProcess::Start(
            With(user.RunAs(), With({folder.CapableProbe(), "race", std::to_string(execs.Id()),
                                     std::to_string(secret), "60000"},
                                    way.option)),
            openLog);
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::vector<std::string> lines = Lines(openLog);
                return std::find(lines.begin(), lines.end(), "racing") != lines.end() ||
                       !opens.Running();
            },
            Milliseconds(20000)))
            << "the opener did not open the user's process";
        execs.CloseInput();
        EXPECT_EQ(execs.Wait(Milliseconds(120000)), 0) << Text(Lines(execLog));
        EXPECT_EQ(opens.Wait(Milliseconds(120000)), 0) << Text(Lines(openLog));

        EXPECT_EQ(Lines(execLog), std::vector<std::string>(kExecs, "held"))
            << "the stand-in was written";
        std::map<std::string, long> reached = Fields(openLog);
        std::printf("%s:\n%s", way.what, Text(Lines(openLog)).c_str());
        EXPECT_EQ(reached["secrets"], 0) << "the stand-in's secret was read";
        // The race was run: the user's own images were reached between the
        // execs, and the stand-in refused while it ran.
        EXPECT_GT(reached["images"], 0);
        EXPECT_GT(reached["refused-changed-privileges"], 0);
        if (way.closesAfterOpen) {
            EXPECT_GT(reached["closed-after-open"], 0);
        }
    }
}

}  // namespace
}  // namespace quellmark::linuxtest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--probe") {
            quellmark::linuxtest::gProbe = argv[i + 1];
        } else if (flag == "--stand-in") {
            quellmark::linuxtest::gStandIn = argv[i + 1];
        } else {
            std::fprintf(stderr, "linux_exec_race_tests: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (quellmark::linuxtest::gProbe.empty() || quellmark::linuxtest::gStandIn.empty()) {
        std::fprintf(stderr, "usage: linux_exec_race_tests --probe PATH --stand-in PATH\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
