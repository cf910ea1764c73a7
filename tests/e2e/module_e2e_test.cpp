// The accessibility bridge's module as the real program loads it: nothing of it mapped at the
// first frame, loaded once the bridge starts, found only beside the executable, and a module that
// cannot serve said once while the program goes on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rowmark_fixture.h"
#include "support/app_harness.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kModule = fs::path(ROWMARK_ATSPI_MODULE).filename();

// True when a file whose name starts with `name` is mapped into the process (maps names a
// library by its real file: libsystemd.so.0.35.0).
bool Mapped(pid_t pid, const std::string& name) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/" + name) != std::string::npos) return true;
  return false;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ModuleE2E : public e2e::RowmarkE2E {
 protected:
  void ShowsItsFirstFrame() {
    testing_support::AppHarness expected;
    ASSERT_EQ(WaitFrame(expected.Screen()), 0);
  }
};

TEST_F(ModuleE2E, TheModuleIsNotMappedAtTheFirstFrameAndIsOnceTheBridgeStarts) {
  // The same start-up with the bridge an hour away: whatever is mapped now, the start-up mapped.
  Launch(ROWMARK_LATE_BRIDGE);
  ShowsItsFirstFrame();
  EXPECT_FALSE(Mapped(program->Pid(), kModule));
  EXPECT_FALSE(Mapped(program->Pid(), "libsystemd.so"));
  program.reset();

  Launch();
  ShowsItsFirstFrame();
  EXPECT_TRUE(e2e::WaitFor([&] { return Mapped(program->Pid(), kModule); }, 5s));
  EXPECT_TRUE(program->Running());
  EXPECT_EQ(program->Stderr(), "");
}

// The program copied into a tree of its own, with the module's place as installed beside it.
class CopiedProgram {
 public:
  CopiedProgram() : root_(fs::temp_directory_path() / ("rowmark-module-" + std::to_string(getpid()))) {
    const fs::path module = ROWMARK_ATSPI_MODULE;
    modulePlace_ = root_ / "bin" / fs::relative(module, fs::path(ROWMARK_BINARY).parent_path());
    fs::create_directories(root_ / "bin");
    fs::create_directories(modulePlace_.parent_path());
    fs::copy_file(ROWMARK_BINARY, Binary());
  }
  ~CopiedProgram() { fs::remove_all(root_); }
  std::string Binary() const { return root_ / "bin" / "rowmark"; }
  const fs::path& ModulePlace() const { return modulePlace_; }

 private:
  fs::path root_;
  fs::path modulePlace_;
};

struct RefusedCase {
  const char* name;
  const char* module;  // copied to the module's place; nullptr for none, "" for a file that is no library
  const char* said;
};

TEST_F(ModuleE2E, AModuleThatCannotServeIsSaidOnceAndTheProgramGoesOn) {
  const RefusedCase cases[] = {
      {"missing", nullptr, "cannot open shared object file"},
      {"not a library", "", kModule.c_str()},
      {"of another build", ROWMARK_OTHER_MODULE, "the module is of another build"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    CopiedProgram copy;
    if (c.module && *c.module) fs::copy_file(c.module, copy.ModulePlace());
    if (c.module && !*c.module) std::ofstream(copy.ModulePlace()) << "not a library\n";
    // The real module where the environment would point a library search: never looked at.
    program = std::make_unique<e2e::Program>(
        copy.Binary(), xvfb.Name(),
        std::vector<std::string>{"LD_LIBRARY_PATH=" + fs::path(ROWMARK_ATSPI_MODULE).parent_path().string()});
    auto found = client.FindWindow("Form1");
    ASSERT_TRUE(found) << program->Stderr();
    window = *found;
    ShowsItsFirstFrame();
    ASSERT_TRUE(e2e::WaitFor([&] { return !program->Stderr().empty(); }, 5s));
    ASSERT_TRUE(program->WaitAsleep());
    EXPECT_TRUE(program->Running());
    const std::vector<std::string> lines = Lines(program->Stderr());
    ASSERT_EQ(lines.size(), 1u) << program->Stderr();
    EXPECT_NE(lines[0].find("rowmark: no accessibility: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
    EXPECT_FALSE(Mapped(program->Pid(), kModule));
    // And it still does what it is for.
    ClickRow(3);
    EXPECT_TRUE(WaitRowMarked(3, true));
    program.reset();
  }
}

}  // namespace
