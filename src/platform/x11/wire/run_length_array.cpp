/*
 * Extends the last run while the next value equals it, so only adjacent repeats merge; an empty
 * span leaves no runs. shrink_to_fit returns the spare capacity of the growing vector.
 */
#include "platform/x11/wire/run_length_array.h"

namespace platform::x11 {

RunLengthArray::RunLengthArray(std::span<const std::uint32_t> values) : size_(values.size()) {
  for (std::uint32_t v : values) {
    if (!runs_.empty() && runs_.back().second == v) {
      ++runs_.back().first;
    } else {
      runs_.emplace_back(1, v);
    }
  }
  runs_.shrink_to_fit();
}

}  // namespace platform::x11
