#include "a11y/atspi/module/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "a11y/atspi/module/atspi_module.h"
#include "a11y/atspi/module/catch_all.h"

namespace platform::atspi {

namespace {

// The executable's folder joined with the module's path relative to it: what the current folder
// or the environment holds never chooses the code loaded.
std::string ModulePath() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0 || buffer[0] != '/') return "";
  const std::string exe(buffer, static_cast<std::size_t>(n));
  return exe.substr(0, exe.find_last_of('/') + 1) + ROWMARK_ATSPI_MODULE_PATH;
}

void SayNone(const a11y::Tree& tree, const std::string& why) {
  std::fprintf(stderr, "%s: no accessibility: %s\n", tree.ProgramName().c_str(), why.c_str());
}

std::unique_ptr<a11y::Bridge> Open(EventLoop& loop, a11y::Tree& tree, const PublishedBus& published,
                                   const FollowPublishedBus& follow) {
  if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::strcmp(off, "1") == 0) return nullptr;
  const std::string path = ModulePath();
  if (path.empty()) {
    SayNone(tree, "the program cannot tell its own place");
    return nullptr;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    SayNone(tree, error ? error : path + ": cannot be loaded");
    return nullptr;
  }
  auto entry = reinterpret_cast<module::EntryPoint>(dlsym(handle, module::kEntryPoint));
  if (!entry) {
    SayNone(tree, path + ": not a module of this program");
    dlclose(handle);
    return nullptr;
  }
  const module::Host host{
      .build = module::kBuild, .loop = &loop, .tree = &tree, .published = &published, .follow = &follow};
  a11y::Bridge* bridge = nullptr;
  char message[256] = "";
  const std::int32_t status = entry(module::kInterfaceVersion, &host, &bridge, message, sizeof message);
  switch (status) {
    case module::kOpened:
      // Resident from now on, as the bridge's code may run until the program ends.
      return std::unique_ptr<a11y::Bridge>(bridge);
    case module::kNoAccessibility:
      return nullptr;
    case module::kRefused:
      SayNone(tree, path + ": " + message);
      dlclose(handle);
      return nullptr;
    default:
      SayNone(tree, path + ": " + message);
      return nullptr;
  }
}

}  // namespace

a11y::BridgeFactory AtspiModuleFactory(PublishedBus published, FollowPublishedBus follow) {
  // What the module calls back into the program must not raise into it.
  PublishedBus guarded = [published = std::move(published)]() noexcept {
    std::string address;
    if (published) module::CatchAll([&] { address = published(); }, module::IgnoreError);
    return address;
  };
  FollowPublishedBus guardedFollow;
  if (follow)
    // Not followed after an error: the address read at each try still holds.
    guardedFollow = [follow = std::move(follow)](std::function<void()> onChange) noexcept {
      module::CatchAll([&] { follow(std::move(onChange)); }, module::IgnoreError);
    };
  return [guarded = std::move(guarded), guardedFollow = std::move(guardedFollow)](
             EventLoop& loop, a11y::Tree& tree) { return Open(loop, tree, guarded, guardedFollow); };
}

}  // namespace platform::atspi
