#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace platform::x11 {

// A sequence of 32-bit values kept as runs of equal values: an icon's flat areas then take a few
// bytes while it waits to be set on windows made later.
class RunLengthArray {
 public:
  RunLengthArray() = default;
  explicit RunLengthArray(std::span<const std::uint32_t> values);

  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  std::size_t Runs() const { return runs_.size(); }
  // The values again, widened to the element type the caller needs (Xlib takes format-32
  // property data as long).
  template <typename T>
  std::vector<T> Expand() const {
    std::vector<T> out;
    out.reserve(size_);
    for (const auto& [count, value] : runs_) out.insert(out.end(), count, static_cast<T>(value));
    return out;
  }

 private:
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs_;  // (count, value)
  std::size_t size_ = 0;
};

}  // namespace platform::x11
