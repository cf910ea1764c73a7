#pragma once

#include <string>

namespace gfx {

// A library the program loads at its first use rather than links, kept for the process; every
// failure is a std::runtime_error that starts "cannot initialise <what>: ".
class SharedLibrary {
 public:
  SharedLibrary(const char* what, const char* soname);

  // Points `function` at the library's `name`.
  template <class F>
  void Bind(const char* name, F& function) const {
    function = reinterpret_cast<F>(Symbol(name));
  }
  // The library's file, as the dynamic loader found it.
  std::string File() const;

 private:
  void* Symbol(const char* name) const;

  const char* what_;
  const char* soname_;
  void* handle_;
};

}  // namespace gfx
