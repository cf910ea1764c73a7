/*
 * Builds the start-up notification message that ends a launch, splits any such message into the
 * 20-byte pieces that carry it, and reads the launch's server time back out of a start-up ID.
 */
#include "platform/x11/wire/startup_message.h"

#include <algorithm>

namespace platform::x11 {

std::string StartupRemoveMessage(std::string_view id) {
  std::string message = "remove: ID=\"";
  for (char c : id) {
    if (c == '"' || c == '\\') message += '\\';
    message += c;
  }
  message += '"';
  return message;
}

std::vector<StartupMessageChunk> StartupMessageChunks(std::string_view message) {
  std::vector<StartupMessageChunk> chunks;
  const std::size_t size = message.size() + 1;  // with the NUL
  // The bound counts the NUL, so a message of exactly 20 characters gives two chunks: the text,
  // then one of NULs alone.
  for (std::size_t at = 0; at < size; at += StartupMessageChunk{}.size()) {
    StartupMessageChunk chunk{};
    if (at < message.size()) {
      const std::size_t n = std::min(chunk.size(), message.size() - at);
      std::copy_n(message.data() + at, n, chunk.begin());
    }
    chunks.push_back(chunk);
  }
  return chunks;
}

std::optional<std::uint32_t> StartupIdTime(std::string_view id) {
  // The last "_TIME" counts: in "a_TIME5_TIME123" only the digits after the second one are read,
  // giving 123.
  const std::size_t mark = id.rfind("_TIME");
  if (mark == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (std::size_t i = mark + 5; i < id.size() && id[i] >= '0' && id[i] <= '9'; ++i, ++digits) {
    value = value * 10 + static_cast<std::uint64_t>(id[i] - '0');
    // Checked after each digit, so the value never grows past 10 × UINT32_MAX + 9 and cannot wrap.
    if (value > UINT32_MAX) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace platform::x11
