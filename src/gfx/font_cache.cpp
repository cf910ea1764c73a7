/*
 * Keeps one fontconfig answer, with its metrics and some rendered glyphs, on disk between runs,
 * and accepts it only while nothing that produced it has changed. Write builds a text file in this
 * order: a preamble (header, request, environment, program), a match line, a metrics line, glyph
 * lines, and one input line per file fontconfig read with its stat state. A hashed end line closes
 * the file, and the file replaces the old one through a renamed temporary. Read rebuilds the
 * preamble, checks the hash and preamble, and then ParseRecords re-describes every input and
 * compares it with the recorded state. IncludedPathsOf lists the files a config's include elements
 * may name, so a caller can record them as inputs. Any mismatch or malformed line gives nullopt or
 * false rather than a partial entry.
 */
#include "gfx/font_cache.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace gfx::font_cache {
namespace {

// Readers compare the whole preamble as text, so a file with any other header line is refused.
constexpr std::string_view kHeader = "rowmark font cache 1";
// RemoveStaleTemps deletes only names that begin with this prefix.
constexpr std::string_view kTempPrefix = "font-cache.";
// Larger than any real record (a desktop with a few hundred font folders needs some 40 KiB).
constexpr std::size_t kMaxBytes = 256 * 1024;
// Counted after the font file is added and duplicates are removed; Write refuses more than this.
constexpr std::size_t kMaxInputs = 2048;
// A larger config is not read, and IncludedPaths then gets empty text and yields no paths.
constexpr std::size_t kMaxConfigBytes = 4 * 1024 * 1024;
// Read and Write both enforce these limits, so no stored glyph can be refused when it is read
// back.
constexpr std::size_t kMaxGlyphs = 256;
constexpr int kMaxGlyphSide = 512;
constexpr int kMaxOffset = 4096;
// Seconds between an input's last change and fontconfig's reading of it for the state to be
// kept: file times can be as coarse as that, and a change inside one tick would look like none.
constexpr std::time_t kSettleSeconds = 2;
// A temporary file this old was left by a writer that died.
constexpr std::time_t kStaleTempSeconds = 3600;

// What fontconfig reads from the environment, and what names the files it reads.
constexpr const char* kEnvironment[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",         "LANG",
    "LANGUAGE",        "LC_ALL",          "LC_CTYPE",           "LC_MESSAGES",     "HOME",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME",     "XDG_CONFIG_DIRS", "XDG_DATA_DIRS",
};

// Fields are separated by tabs, lines end in newlines, and paths are used as C strings, so a value
// with any of the three cannot be written. Callers give up rather than escape it.
bool Recordable(std::string_view text) {
  return text.find_first_of(std::string_view("\t\n\0", 3)) == std::string_view::npos;
}

// 64-bit FNV-1a over every byte. It catches torn or damaged files.
std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Zero-padded to 16 lower-case digits, e.g. 255 gives "00000000000000ff"; the 17th byte holds
// snprintf's terminator.
std::string Hex(std::uint64_t value) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
  return buffer;
}

// to_chars without a precision gives the shortest text that reads back as the same double, e.g.
// 12.0 gives "12". That keeps the preamble comparison exact.
std::string Number(double value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// e.g. 5 s and 250 ns give 5000000250.
std::int64_t Nanoseconds(const std::timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A file's or folder's state as recorded: what changes when it is replaced, written, or made.
// Written into `buffer`, which it returns a view of; reading a cache does this for every input.
std::string_view Describe(const char* path, char (&buffer)[160], struct stat* info = nullptr) {
  // The state is dev:ino:mode:size:mtime:ctime, with times in nanoseconds. A missing path records
  // "absent", so creating it later changes the state; any other failure records its errno, e.g.
  // "error:13".
  struct stat st {};
  if (stat(path, &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "absent";
    const int n = std::snprintf(buffer, sizeof buffer, "error:%d", errno);
    return std::string_view(buffer, static_cast<std::size_t>(n));
  }
  if (info) *info = st;
  char* out = buffer;
  char* const end = buffer + sizeof buffer;
  // Six numbers of at most 20 characters each, plus five colons, fit in the 160 bytes.
  auto put = [&](auto value, bool last) {
    out = std::to_chars(out, end, value).ptr;
    if (!last && out < end) *out++ = ':';
  };
  put(static_cast<std::uint64_t>(st.st_dev), false);
  put(static_cast<std::uint64_t>(st.st_ino), false);
  put(static_cast<std::uint32_t>(st.st_mode), false);
  put(static_cast<std::int64_t>(st.st_size), false);
  put(Nanoseconds(st.st_mtim), false);
  put(Nanoseconds(st.st_ctim), true);
  return std::string_view(buffer, static_cast<std::size_t>(out - buffer));
}

// readlink does not terminate its result, and one that fills the whole buffer may be cut short, so
// that case gives an empty name.
std::string ExecutableName() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  return n > 0 && static_cast<std::size_t>(n) < sizeof buffer
             ? std::string(buffer, static_cast<std::size_t>(n))
             : std::string();
}

// Everything before the inputs: what the answer was asked for and under which environment. A
// reader compares these lines as text. Empty when a value cannot be recorded.
std::string Preamble(const Request& request) {
  // The header comes first, so a different format fails the comparison at once.
  std::string text(kHeader);
  text += '\n';
  // A tab in the pattern would shift fields, and a non-finite size has no stable text.
  if (!Recordable(request.pattern) || !std::isfinite(request.pixelSize)) return {};
  text += "request\t" + request.pattern + "\t" + Number(request.pixelSize) + "\n";
  // Each variable is written as set with its value or as unset, so a variable that appears,
  // vanishes or changes alters the preamble.
  for (const char* name : kEnvironment) {
    const char* value = std::getenv(name);
    if (value && !Recordable(value)) return {};
    text += std::string("env\t") + name + (value ? std::string("\tset\t") + value : std::string("\tunset")) +
            "\n";
  }
  // fontconfig's rules may match on the program's name.
  const std::string exe = ExecutableName();
  // program_invocation_short_name is the glibc name the program was started under.
  if (!Recordable(exe) || !Recordable(program_invocation_short_name)) return {};
  text += "program\t" + std::string(program_invocation_short_name) + "\t" + exe + "\n";
  return text;
}

// Every tab splits, and empty fields are kept: "a\t\tb" gives {"a", "", "b"}, and text with no tab
// gives one field.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

template <class T>
bool ParseNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseFlag(std::string_view text, bool& value) {
  if (text != "0" && text != "1") return false;
  value = text == "1";
  return true;
}

// Nine fields, in the order ParseMatch reads them.
std::string MatchLine(const FontMatch& m) {
  return "match\t" + m.file + "\t" + std::to_string(m.index) + "\t" + Number(m.pixelSize) + "\t" +
         (m.antialias ? "1" : "0") + "\t" + (m.hinting ? "1" : "0") + "\t" + std::to_string(m.hintStyle) +
         "\t" + (m.autohint ? "1" : "0") + "\t" + (m.embeddedBitmap ? "1" : "0") + "\n";
}

std::optional<FontMatch> ParseMatch(std::string_view line) {
  const std::vector<std::string_view> f = Fields(line);
  // The file must be absolute, the face index 0 to 65535, the size finite and in (0, 1000].
  if (f.size() != 9 || f[0] != "match") return std::nullopt;
  FontMatch m;
  m.file = std::string(f[1]);
  if (m.file.empty() || m.file.front() != '/') return std::nullopt;
  if (!ParseNumber(f[2], m.index) || m.index < 0 || m.index > 0xffff) return std::nullopt;
  if (!ParseNumber(f[3], m.pixelSize) || !std::isfinite(m.pixelSize) || m.pixelSize <= 0 ||
      m.pixelSize > 1000)
    return std::nullopt;
  // The flags are at fields 4, 5, 7 and 8; field 6 is the hint style, which must be 0 to 3.
  if (!ParseFlag(f[4], m.antialias) || !ParseFlag(f[5], m.hinting) || !ParseFlag(f[7], m.autohint) ||
      !ParseFlag(f[8], m.embeddedBitmap))
    return std::nullopt;
  if (!ParseNumber(f[6], m.hintStyle) || m.hintStyle < 0 || m.hintStyle > 3) return std::nullopt;
  return m;
}

std::string MetricsLine(const Entry& e) {
  return "metrics\t" + std::to_string(e.ascent) + "\t" + std::to_string(e.descent) + "\n";
}

// Exactly two numbers, each within ±kMaxOffset.
bool ParseMetrics(std::string_view line, Entry& e) {
  const std::vector<std::string_view> f = Fields(line);
  return f.size() == 3 && f[0] == "metrics" && ParseNumber(f[1], e.ascent) && ParseNumber(f[2], e.descent) &&
         e.ascent >= -kMaxOffset && e.ascent <= kMaxOffset && e.descent >= -kMaxOffset &&
         e.descent <= kMaxOffset;
}

// Fields are codepoint, left, top, width, height, advance, then two lower-case hex digits per
// coverage byte, e.g. coverage {0, 255} gives "00ff".
std::string GlyphLine(char32_t codePoint, const Glyph& g) {
  static const char kHexDigits[] = "0123456789abcdef";
  std::string line = "glyph\t" + std::to_string(static_cast<std::uint32_t>(codePoint)) + "\t" +
                     std::to_string(g.left) + "\t" + std::to_string(g.top) + "\t" + std::to_string(g.width) +
                     "\t" + std::to_string(g.height) + "\t" + std::to_string(g.advance) + "\t";
  for (std::uint8_t c : g.coverage) {
    line += kHexDigits[c >> 4];
    line += kHexDigits[c & 15];
  }
  return line + "\n";
}

// Only lower-case digits, as GlyphLine writes them.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ParseGlyph(std::string_view line, Entry& e) {
  const std::vector<std::string_view> f = Fields(line);
  // A line beyond the 256th glyph fails the whole entry.
  if (f.size() != 8 || f[0] != "glyph" || e.glyphs.size() >= kMaxGlyphs) return false;
  std::uint32_t codePoint = 0;
  Glyph g;
  if (!ParseNumber(f[1], codePoint) || codePoint > 0x10ffff || !ParseNumber(f[2], g.left) ||
      !ParseNumber(f[3], g.top) || !ParseNumber(f[4], g.width) || !ParseNumber(f[5], g.height) ||
      !ParseNumber(f[6], g.advance))
    return false;
  for (int v : {g.left, g.top, g.advance})
    if (v < -kMaxOffset || v > kMaxOffset) return false;
  if (g.width < 0 || g.height < 0 || g.width > kMaxGlyphSide || g.height > kMaxGlyphSide) return false;
  // At most 512 × 512 = 262144 bytes, so the product cannot overflow.
  const std::size_t size = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height);
  // The hex must be exactly two characters per byte, e.g. a 3×2 glyph needs 12.
  if (f[7].size() != 2 * size) return false;
  g.coverage.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    const int high = HexDigit(f[7][2 * i]), low = HexDigit(f[7][2 * i + 1]);
    if (high < 0 || low < 0) return false;
    g.coverage[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  e.glyphs.emplace_back(static_cast<char32_t>(codePoint), std::move(g));
  return true;
}

// The whole file, if it is a regular file of ours that only we may write, and not too large.
std::optional<std::string> ReadOwnFile(const std::string& path) {
  // Non-blocking, so that a FIFO put in its place cannot hold the start up.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat st {};
  // Accepted only if it is a regular file, owned by the effective user, has no group or other
  // write bit, and is non-empty and at most kMaxBytes.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0 &&
      st.st_size > 0 && static_cast<std::size_t>(st.st_size) <= kMaxBytes) {
    std::string buffer(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t n = read(fd, buffer.data() + done, buffer.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // End of file before the stat size leaves done short, and the file is refused.
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // One more byte would mean it grew while read: a writer that is not ours.
    char extra;
    if (done == buffer.size() && read(fd, &extra, 1) == 0) text = std::move(buffer);
  }
  close(fd);
  return text;
}

// e.g. "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
std::string Parent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Retries after signals and after partial writes; a zero or failed write returns false.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Temporary files of writers that died before renaming them.
void RemoveStaleTemps(const std::string& folder) {
  // Removes only prefixed names, owned by the effective user, whose change time is over an hour
  // old. AT_SYMLINK_NOFOLLOW describes a link itself, not its target.
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const std::time_t now = std::time(nullptr);
  while (dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid == geteuid() &&
        now - st.st_mtim.tv_sec > kStaleTempSeconds)
      unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

}  // namespace

// XDG_CACHE_HOME is used if it is absolute, then HOME. An empty result turns caching off, since
// Read and Write both refuse an empty path.
std::string DefaultPath() {
  const char* cacheHome = std::getenv("XDG_CACHE_HOME");
  if (cacheHome && cacheHome[0] == '/') return std::string(cacheHome) + "/rowmark/font-cache";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/rowmark/font-cache";
  return {};
}

std::optional<Entry> Read(const std::string& path, const Request& request) {
  if (path.empty()) return std::nullopt;
  const std::string expected = Preamble(request);
  if (expected.empty()) return std::nullopt;
  const std::optional<std::string> file = ReadOwnFile(path);
  if (!file) return std::nullopt;
  const std::string_view text = *file;

  // The last line carries a hash of all before it: a torn or damaged file ends here.
  if (text.size() < 2 || text.back() != '\n') return std::nullopt;
  // Starting at size−2 skips the final newline, so this finds the newline that ends the line
  // before "end".
  const std::size_t endLine = text.rfind('\n', text.size() - 2);
  if (endLine == std::string_view::npos) return std::nullopt;
  const std::string_view body = text.substr(0, endLine + 1);
  // The end line must be "end", a tab, the hash of everything before it, and a newline.
  if (text.substr(endLine + 1) != "end\t" + Hex(Fnv1a(body)) + "\n") return std::nullopt;
  // The preamble is rebuilt from the current request and environment; any difference refuses the
  // file.
  if (body.substr(0, expected.size()) != expected) return std::nullopt;

  // One buffer serves every comparison, because each view is compared before the next Describe
  // overwrites it.
  char state[160];
  return ParseRecords(body.substr(expected.size()), [&state](const char* input, std::string_view recorded) {
    return Describe(input, state) == recorded;
  });
}

std::optional<Entry> ParseRecords(std::string_view rest,
                                  const std::function<bool(const char*, std::string_view)>& unchanged) {
  // Returns text up to the next newline and consumes that newline; a last line without one
  // consumes the rest.
  auto nextLine = [&rest] {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return line;
  };
  Entry entry;
  std::optional<FontMatch> match = ParseMatch(nextLine());
  // The match and metrics must be the first two lines after the preamble.
  if (!match || rest.empty() || !ParseMetrics(nextLine(), entry)) return std::nullopt;
  entry.match = std::move(*match);
  // Glyph lines follow the metrics together; the first line of another kind starts the inputs.
  while (rest.substr(0, 6) == "glyph\t")
    if (!ParseGlyph(nextLine(), entry)) return std::nullopt;
  bool fontFileSeen = false;
  char inputName[4096];
  while (!rest.empty()) {
    // input <tab> state <tab> path
    std::string_view line = nextLine();
    if (line.substr(0, 6) != "input\t") return std::nullopt;
    line.remove_prefix(6);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    const std::string_view recorded = line.substr(0, tab);
    const std::string_view inputPath = line.substr(tab + 1);
    // The path must be absolute, have no tab or NUL, and fit inputName with its terminator.
    if (inputPath.empty() || inputPath.front() != '/' || inputPath.size() >= sizeof inputName ||
        inputPath.find_first_of(std::string_view("\t\0", 2)) != std::string_view::npos)
      return std::nullopt;
    // Copied into a NUL-terminated buffer because the callback passes it on as a C string.
    inputPath.copy(inputName, inputPath.size());
    inputName[inputPath.size()] = '\0';
    if (!unchanged(inputName, recorded)) return std::nullopt;
    fontFileSeen = fontFileSeen || inputPath == entry.match.file;
  }
  // The font file must be among the inputs, so replacing or touching it refuses the entry; Write
  // always adds it.
  if (!fontFileSeen) return std::nullopt;
  return entry;
}

bool Write(const std::string& path, const Request& request, const Entry& entry,
           const std::vector<std::string>& inputs, std::timespec readAt) {
  const FontMatch& match = entry.match;
  // Must be absolute so that Parent yields real folders to create.
  if (path.empty() || path.front() != '/') return false;
  std::string text = Preamble(request);
  if (text.empty() || !Recordable(match.file) || match.file.empty() || match.file.front() != '/')
    return false;
  text += MatchLine(match);
  text += MetricsLine(entry);
  // More glyphs than a reader accepts fail the write rather than being cut short.
  if (entry.glyphs.size() > kMaxGlyphs) return false;
  for (const auto& [codePoint, glyph] : entry.glyphs) {
    // One a reader would refuse is left to FreeType.
    const bool storable = glyph.width >= 0 && glyph.height >= 0 && glyph.width <= kMaxGlyphSide &&
                          glyph.height <= kMaxGlyphSide &&
                          glyph.coverage.size() == static_cast<std::size_t>(glyph.width) *
                                                       static_cast<std::size_t>(glyph.height) &&
                          std::abs(glyph.left) <= kMaxOffset && std::abs(glyph.top) <= kMaxOffset &&
                          std::abs(glyph.advance) <= kMaxOffset &&
                          static_cast<std::uint32_t>(codePoint) <= 0x10ffff;
    if (storable) text += GlyphLine(codePoint, glyph);
  }
  // The font file is added, then sort and unique leave each path once, in sorted order.
  std::vector<std::string> all = inputs;
  all.push_back(match.file);
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  if (all.size() > kMaxInputs) return false;
  // e.g. readAt 100.5 s gives newest 98.5 s; an input changed at 99 s blocks the write, since a
  // second change within the same file-time tick could leave its state unchanged.
  const std::int64_t newest = Nanoseconds(readAt) - static_cast<std::int64_t>(kSettleSeconds) * 1'000'000'000;
  for (const std::string& input : all) {
    if (input.empty() || input.front() != '/' || !Recordable(input)) return false;
    struct stat st {};
    char buffer[160];
    const std::string_view state = Describe(input.c_str(), buffer, &st);
    // Absent and failed paths have no times to check.
    if (state != "absent" && state.substr(0, 6) != "error:" &&
        (Nanoseconds(st.st_mtim) > newest || Nanoseconds(st.st_ctim) > newest))
      return false;
    text += "input\t";
    text += state;
    text += "\t" + input + "\n";
  }
  // The hash covers every line before it, the same bytes Read hashes.
  text += "end\t" + Hex(Fnv1a(text)) + "\n";
  if (text.size() > kMaxBytes) return false;

  // The folder is made private, as the cache home is meant to be.
  const std::string folder = Parent(path);
  // e.g. path "/h/.cache/x/font-cache" creates "/h/.cache" and then "/h/.cache/x"; nothing above
  // that is made.
  const std::string cacheHome = Parent(folder);
  if (mkdir(cacheHome.c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  RemoveStaleTemps(folder);
  std::string temp = folder + "/" + std::string(kTempPrefix) + "XXXXXX";
  // mkostemp fills in the XXXXXX and creates the file with mode 0600, so ReadOwnFile will accept
  // it.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text);
  const bool closed = close(fd) == 0;
  // rename replaces the cache in one step, so readers see the old file or the new one whole; on
  // any failure the temporary is removed.
  if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// Scans text for include elements and returns each candidate path, whether or not it exists. A
// prefix="xdg" name goes under the config home, a name starting with "~" under HOME, an absolute
// name stays as it is, and any other name is tried in every search folder.
std::vector<std::string> IncludedPaths(std::string_view text, const std::string& file) {
  std::vector<std::string> paths;
  const char* homeValue = std::getenv("HOME");
  const std::string home = homeValue && homeValue[0] == '/' ? homeValue : "";
  const char* configHomeValue = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME if absolute, else HOME/.config, else empty, which drops xdg includes.
  const std::string configHome = configHomeValue && configHomeValue[0] == '/' ? std::string(configHomeValue)
                                 : home.empty()                               ? std::string()
                                                                              : home + "/.config";
  std::vector<std::string> searchPath{Parent(file), "/etc/fonts"};
  // Colon-separated, with empty entries skipped: "a::b" adds "a" and "b".
  if (const char* fcPath = std::getenv("FONTCONFIG_PATH")) {
    std::string_view list = fcPath;
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      if (std::string_view entry = list.substr(0, colon); !entry.empty()) searchPath.emplace_back(entry);
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  auto trim = [](std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
  };
  for (std::size_t pos = 0; (pos = text.find("<include", pos)) != std::string_view::npos;) {
    const std::size_t tagEnd = text.find('>', pos);
    if (tagEnd == std::string_view::npos) break;
    const std::string_view tag = text.substr(pos, tagEnd - pos);
    pos = tagEnd + 1;
    // A self-closing include names nothing.
    if (!tag.empty() && tag.back() == '/') continue;
    const std::size_t close = text.find("</include>", pos);
    if (close == std::string_view::npos) break;
    const std::string_view name = trim(text.substr(pos, close - pos));
    // The next search starts at the closing tag, which cannot match "<include" because of its
    // slash.
    pos = close;
    if (name.empty()) continue;
    const bool xdg = tag.find("prefix=\"xdg\"") != std::string_view::npos ||
                     tag.find("prefix='xdg'") != std::string_view::npos;
    if (xdg) {
      if (!configHome.empty()) paths.push_back(configHome + "/" + std::string(name));
    } else if (name.front() == '~') {
      // e.g. "~/x.conf" becomes HOME + "/x.conf".
      if (!home.empty()) paths.push_back(home + std::string(name.substr(1)));
    } else if (name.front() == '/') {
      paths.emplace_back(name);
    } else {
      for (const std::string& dir : searchPath) paths.push_back(dir + "/" + std::string(name));
    }
  }
  return paths;
}

std::vector<std::string> IncludedPathsOf(const std::string& file) {
  // Unlike ReadOwnFile, any readable file is taken, whoever owns it; O_NONBLOCK keeps a FIFO from
  // stalling.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  std::string text;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= kMaxConfigBytes) {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // A short read keeps only the bytes actually read.
    text.resize(done);
  }
  close(fd);
  return IncludedPaths(text, file);
}

}  // namespace gfx::font_cache
