/*
 * Maps node ids to object paths and back: the application takes the root path, the absent node the
 * null path, and every other node the prefix followed by a slash and its decimal number.
 * NodeOfPath undoes PathOf and rejects a number equal to the application's id, so each node has
 * exactly one path. IsServedPath also admits the cache path, "/" and the folders above the prefix.
 */
#include "a11y/atspi/object_paths.h"

#include <charconv>

namespace platform::atspi {

std::string PathOf(a11y::NodeId node) {
  if (node == a11y::kApplication) return kRootPath;
  if (node == a11y::kNoNode) return kNullPath;
  return std::string(kAccessiblePrefix) + "/" + std::to_string(node);
}

std::optional<a11y::NodeId> NodeOfPath(std::string_view path) {
  const std::string_view prefix = kAccessiblePrefix;
  // Needs at least one character after the slash, so the bare prefix and the prefix plus "/" are
  // both rejected.
  if (path.substr(0, prefix.size()) != prefix || path.size() < prefix.size() + 2 ||
      path[prefix.size()] != '/')
    return std::nullopt;
  const std::string_view rest = path.substr(prefix.size() + 1);
  if (rest == "root") return a11y::kApplication;
  a11y::NodeId node = 0;
  // The whole rest must parse as a number. "12x" leaves `end` short of the end and fails, and so
  // does a value that overflows NodeId.
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), node);
  if (ec != std::errc() || end != rest.data() + rest.size() || node == a11y::kApplication)
    return std::nullopt;
  return node;
}

bool IsServedPath(std::string_view path) {
  if (path == kCachePath || NodeOfPath(path)) return true;
  const std::string_view prefix = kAccessiblePrefix;
  // A folder counts only when the prefix continues with '/' right after it. "/org/a11y" passes,
  // but "/org/a1" fails even though the prefix starts with it.
  return path == "/" ||
         (prefix.starts_with(path) && (path.size() == prefix.size() || prefix[path.size()] == '/'));
}

}  // namespace platform::atspi
