// The tests' current directory is a scratch directory of its own: a run
// in-process that writes by a relative name, as the DOS programs write
// error.log in their current directory, writes there and not into the
// build or source tree the tests were started from.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "tests/scratch_dir.h"

namespace warden {
namespace {

class ScratchCurrentDirectory : public ::testing::Environment {
 public:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>();
    was_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_->path());
  }
  void TearDown() override {
    std::filesystem::current_path(was_);
    scratch_.reset();
  }

 private:
  std::unique_ptr<ScratchDir> scratch_;
  std::filesystem::path was_;
};

const ::testing::Environment* const kScratchCurrentDirectory =
    ::testing::AddGlobalTestEnvironment(new ScratchCurrentDirectory);

// The environment is in place for every test.
TEST(ScratchCurrentDirectory, IsWhereRelativeNamesGo) {
  ScratchDir other;
  EXPECT_NE(std::filesystem::current_path(), std::filesystem::path(other.path()));
  EXPECT_EQ(std::filesystem::current_path().parent_path(),
            std::filesystem::path(other.path()).parent_path().parent_path());
}

}  // namespace
}  // namespace warden
