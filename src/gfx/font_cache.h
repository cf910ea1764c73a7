#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gfx/font_match.h"
#include "gfx/glyph.h"

namespace gfx::font_cache {

// fontconfig's answer kept between runs, so that a start whose configuration and fonts have not
// changed need not load that configuration (some forty files parsed on every start). One small
// file per user. It records the request, the environment fontconfig reads, and the state of
// every file and directory the answer came from (identity, size and times, or absence); reading
// compares all of them with what is there now, and anything different or malformed means asking
// fontconfig again.

struct Request {
  std::string pattern;
  double pixelSize = 0;
};

// What is kept for a request: fontconfig's match, the face's metrics at that size, and glyphs
// FreeType rendered with those settings (the first frame's), so that such a start needs neither.
struct Entry {
  FontMatch match;
  int ascent = 0;
  int descent = 0;
  std::vector<std::pair<char32_t, Glyph>> glyphs;

  bool operator==(const Entry&) const = default;
};

// $XDG_CACHE_HOME/rowmark/font-cache, else $HOME/.cache/rowmark/font-cache; empty when neither
// names an absolute directory.
std::string DefaultPath();

// The entry kept in `path` for `request`, when the file is ours, well formed, and made from
// inputs that are all as they were.
std::optional<Entry> Read(const std::string& path, const Request& request);

// The records of a cache file, between its request and environment lines and its hash line: the
// entry, when every line is well formed and `unchanged(path, state)` holds for each input recorded.
std::optional<Entry> ParseRecords(
    std::string_view records, const std::function<bool(const char* path, std::string_view state)>& unchanged);

// Keeps `entry` for `request` in `path`, replacing the file atomically, with the state of
// `inputs` (the matched file is always among them). Nothing is written, and false returned, when
// an input changed at or after `readAt` (when fontconfig read them) or too shortly before it to
// tell that state apart from a later change, when a path cannot be recorded, or on any error.
bool Write(const std::string& path, const Request& request, const Entry& entry,
           const std::vector<std::string>& inputs, std::timespec readAt);

// The paths a fontconfig configuration file includes (absolute; each candidate place a relative
// name may resolve to; some may not exist): their appearing or changing changes the answer.
std::vector<std::string> IncludedPaths(std::string_view text, const std::string& file);
// The same for the file itself, read if it is a regular file of a sane size; nothing otherwise.
std::vector<std::string> IncludedPathsOf(const std::string& file);

}  // namespace gfx::font_cache
