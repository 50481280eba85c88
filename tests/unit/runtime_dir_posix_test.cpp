/*
 * Runs choose_runtime_dir against a throwaway tree with real folders and real permission bits. A
 * test plants a session folder under run_user_, a ffb_tray-<uid> folder under tmp_, or neither,
 * then checks the result: a folder with an empty refusal, or an empty path with a text that says
 * why. SetUp has to run first, since make() adds a single level below parents that must exist.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "host/runtime_dir_posix.hpp"

namespace ffb {
namespace {

namespace fs = std::filesystem;

// Stand-ins for /run/user and /tmp. Every folder the test makes is owned by the user running
// it; asking for another uid makes those folders someone else's.
class RuntimeDir : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(run_user_);
        fs::create_directories(tmp_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // The mode is set by chmod because create_directory is subject to the umask: under 022 a
    // wanted 0777 would come out as 0755.
    fs::path make(const fs::path& dir, mode_t mode) {
        fs::create_directory(dir);
        ::chmod(dir.c_str(), mode);
        return dir;
    }

    const unsigned me_ = ::getuid();
    const unsigned other_ = me_ + 1;
    // Members are initialised in the order of declaration, so root_ has to stand before the two
    // paths built from it.
    const fs::path root_ =
        fs::temp_directory_path() / ("ffb_runtime_" + std::to_string(std::random_device{}()));
    const fs::path run_user_ = root_ / "run" / "user";
    const fs::path tmp_ = root_ / "tmp";
};

TEST_F(RuntimeDir, TheUsersOwnSessionFolderComesFirst) {
    const fs::path session = make(run_user_ / std::to_string(me_), 0700);
    const RuntimeDirChoice choice = choose_runtime_dir(run_user_, tmp_, me_);
    EXPECT_EQ(choice.dir, session);
    EXPECT_EQ(choice.refusal, "");
    EXPECT_FALSE(fs::exists(tmp_ / ("ffb_tray-" + std::to_string(me_))));
}

TEST_F(RuntimeDir, WithoutAFitSessionFolderAPrivateOneIsMadeInTmp) {
    const fs::path ours = tmp_ / ("ffb_tray-" + std::to_string(me_));
    // Mode 0 stands for no session folder, 0770 opens it to the group and 0703 to others. The
    // folder in tmp_ stays between rounds, so the later two also show that an existing private one
    // is taken again.
    for (const mode_t session_mode : {mode_t{0}, mode_t{0770}, mode_t{0703}}) {
        SCOPED_TRACE(session_mode);
        if (session_mode != 0)
            make(run_user_ / std::to_string(me_), session_mode);
        const RuntimeDirChoice choice = choose_runtime_dir(run_user_, tmp_, me_);
        EXPECT_EQ(choice.dir, ours);
        EXPECT_EQ(choice.refusal, "");
        struct stat info {};
        ASSERT_EQ(::stat(ours.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    // A session folder of someone else's is never taken.
    const fs::path theirs = make(run_user_ / std::to_string(other_), 0700);
    EXPECT_NE(choose_runtime_dir(run_user_, tmp_, other_).dir, theirs);
}

// Someone else made the folder first, or it is open to others: refused, and the user is told
// what that turns off.
TEST_F(RuntimeDir, AFolderInTmpThatIsNotTheUsersAloneIsRefusedAndSaysWhy) {
    // The first case has a private mode but another owner, the other two the right owner but a
    // mode open to others.
    const struct {
        unsigned uid;
        mode_t mode;
    } cases[] = {{other_, 0700}, {me_, 0755}, {me_, 0777}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const fs::path planted = make(tmp_ / ("ffb_tray-" + std::to_string(c.uid)), c.mode);
        const RuntimeDirChoice choice = choose_runtime_dir(run_user_, tmp_, c.uid);
        EXPECT_EQ(choice.dir, fs::path());
        EXPECT_NE(choice.refusal.find(planted.string()), std::string::npos) << choice.refusal;
        EXPECT_NE(choice.refusal.find("telemetria"), std::string::npos) << choice.refusal;
        EXPECT_NE(choice.refusal.find("segunda instancia"), std::string::npos) << choice.refusal;
        fs::remove(planted);
    }
}

TEST_F(RuntimeDir, AFolderThatCannotBeMadeSaysWhy) {
    const RuntimeDirChoice choice = choose_runtime_dir(run_user_, root_ / "missing", me_);
    EXPECT_EQ(choice.dir, fs::path());
    EXPECT_NE(choice.refusal.find("telemetria"), std::string::npos) << choice.refusal;
}

}  // namespace
}  // namespace ffb
