/*
 * Opens a shared library by soname, looks up its symbols and reports its path. Every failure
 * becomes a std::runtime_error naming the library.
 */
#include "gfx/shared_library.h"

#include <dlfcn.h>
#include <link.h>

#include <stdexcept>

namespace gfx {

SharedLibrary::SharedLibrary(const char* what, const char* soname)
    : what_(what), soname_(soname), handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) {
    const char* why = dlerror();
    throw std::runtime_error(std::string("cannot initialise ") + what_ + ": " + (why ? why : soname_));
  }
}

void* SharedLibrary::Symbol(const char* name) const {
  void* symbol = dlsym(handle_, name);
  if (!symbol)
    throw std::runtime_error(std::string("cannot initialise ") + what_ + ": " + soname_ + " has no " + name);
  return symbol;
}

std::string SharedLibrary::File() const {
  link_map* map = nullptr;
  // l_name comes from the loader's link map. An empty string means dlinfo could not tell.
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) return map->l_name;
  return {};
}

}  // namespace gfx
