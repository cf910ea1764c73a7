/*
 * Tests the font cache, which keeps one fontconfig match with its metrics and glyph bitmaps in a
 * tab-separated file and returns it only while nothing it came from has changed: the configuration
 * file, included folders, missing includes, the font file, FONTCONFIG_FILE and the request itself.
 * Each FontCacheTest builds those inputs in a fresh folder under /tmp and removes it afterwards.
 * Keep writes the entry as if fontconfig had read the inputs a few seconds in the future, and Look
 * reads it back. Further tests refuse damaged, foreign or non-private files, clean stale temporary
 * files, derive the default path from the cache home and list the paths an include can resolve to.
 */
#include "gfx/font_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/font_cache_seal.h"

namespace gfx {
namespace {

namespace fs = std::filesystem;

// Uses the real-time clock because file times come from it. A negative count gives a read time in
// the past, as in the -60 case.
std::timespec SecondsFromNow(int seconds) {
  std::timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec += seconds;
  return now;
}

// The temporary stream is closed at the end of the statement, so the file is complete before the
// next line runs.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A missing file gives an empty string, because the stream fails and the iterators start at the
// end.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Puts the variables back as they were when it goes.
class SavedEnvironment {
 public:
  // An unset variable is kept as nullopt, so the destructor can tell it apart from one set to an
  // empty value.
  explicit SavedEnvironment(std::vector<std::string> names) : names_(std::move(names)) {
    for (const std::string& name : names_) {
      const char* value = std::getenv(name.c_str());
      values_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~SavedEnvironment() {
    for (std::size_t i = 0; i < names_.size(); ++i)
      values_[i] ? setenv(names_[i].c_str(), values_[i]->c_str(), 1) : unsetenv(names_[i].c_str());
  }
  SavedEnvironment(const SavedEnvironment&) = delete;
  SavedEnvironment& operator=(const SavedEnvironment&) = delete;

 private:
  std::vector<std::string> names_;
  std::vector<std::optional<std::string>> values_;
};

using testing_support::SealedFontCache;

// A configuration file, a folder, a font file and a path that does not exist, in a folder of the
// test's own; the cache file beside them.
class FontCacheTest : public testing::Test {
 public:
  // mkdtemp fills in the XXXXXX of the pattern in place. The absent path lies inside conf.d but is
  // never created, and the cache sits two folders deep that nobody creates here, so writing must
  // create them.
  FontCacheTest() {
    char pattern[] = "/tmp/rowmark-font-cache-XXXXXX";
    root = mkdtemp(pattern);
    config = root + "/fonts.conf";
    folder = root + "/conf.d";
    fontFile = root + "/Face.ttf";
    absent = root + "/conf.d/99-later.conf";
    cache = root + "/cache/rowmark/font-cache";
    WriteText(config, "<fontconfig/>");
    fs::create_directory(folder);
    WriteText(fontFile, "not really a font");
    entry.match.file = fontFile;
    entry.match.pixelSize = 12;
    entry.match.hintStyle = 1;
    entry.ascent = 12;
    entry.descent = 3;
    // The third and fourth values of each glyph are the bitmap's size, and the coverage has that
    // many bytes: 2 by 2 with four, 1 by 1 with one, and 0 by 0 with none for the space.
    entry.glyphs = {{U'A', Glyph{0, 9, 2, 2, 7, {0, 128, 255, 64}}},
                    {U'\u00e9', Glyph{1, 8, 1, 1, 6, {200}}},
                    {U' ', Glyph{0, 0, 0, 0, 4, {}}}};
    // Every test starts with the variable unset; environment_ puts back whatever the process had.
    unsetenv("FONTCONFIG_FILE");
  }
  ~FontCacheTest() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // The font file is not listed here; the entry's match names it.
  std::vector<std::string> Inputs() const { return {config, folder, absent}; }
  // As if fontconfig had read the inputs a few seconds after they were made.
  bool Keep() { return font_cache::Write(cache, request, entry, Inputs(), SecondsFromNow(5)); }
  std::optional<font_cache::Entry> Look() const { return font_cache::Read(cache, request); }

  // Declared first, so it captures FONTCONFIG_FILE before the constructor body unsets it and is
  // destroyed after the folder is removed.
  SavedEnvironment environment_{{"FONTCONFIG_FILE"}};
  std::string root;
  std::string config, folder, fontFile, absent, cache;
  font_cache::Request request{"sans-serif", 12};
  font_cache::Entry entry;
};

TEST_F(FontCacheTest, KeepsTheMatchWhileItsInputsAreUnchanged) {
  EXPECT_FALSE(Look());
  ASSERT_TRUE(Keep());
  EXPECT_EQ(Look(), entry);
  // Private, as the rest of the cache home.
  struct stat st {};
  ASSERT_EQ(stat(cache.c_str(), &st), 0);
  // The cache file is 0600 and its folder 0700.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(fs::path(cache).parent_path().c_str(), &st), 0);
  // A folder count of one means no temporary file was left beside the cache.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Nothing else is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(cache).parent_path()), fs::directory_iterator()),
            1);
}

// Each case restores the baseline, keeps a fresh entry, confirms it reads back, changes one thing
// and then expects a miss.
TEST_F(FontCacheTest, AnyChangeToWhatTheMatchCameFromAsksFontconfigAgain) {
  struct Case {
    const char* what;
    std::function<void(FontCacheTest&)> change;
  };
  const Case cases[] = {
      {"configuration rewritten, same size", [](FontCacheTest& t) { WriteText(t.config, "<fontconfig/>"); }},
      {"configuration grown",
       [](FontCacheTest& t) { WriteText(t.config, "<fontconfig><dir>x</dir></fontconfig>"); }},
      {"configuration replaced by rename",
       [](FontCacheTest& t) {
         // The rename puts a new file with identical content and size in place of the
         // configuration.
         WriteText(t.root + "/new.conf", "<fontconfig/>");
         fs::rename(t.root + "/new.conf", t.config);
       }},
      {"configuration removed", [](FontCacheTest& t) { fs::remove(t.config); }},
      {"file added to an included folder",
       [](FontCacheTest& t) { WriteText(t.folder + "/10-new.conf", "x"); }},
      {"missing include now there", [](FontCacheTest& t) { WriteText(t.absent, "<fontconfig/>"); }},
      {"font file changed", [](FontCacheTest& t) { WriteText(t.fontFile, "another font!!!!!"); }},
      {"only a time changed",
       [](FontCacheTest& t) {
         // UTIME_OMIT leaves the access time alone; only the modification time moves to 12345, and
         // the content stays the same.
         const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
         utimensat(AT_FDCWD, t.config.c_str(), times, 0);
       }},
      {"environment", [](FontCacheTest&) { setenv("FONTCONFIG_FILE", "/etc/fonts/other.conf", 1); }},
      {"another size", [](FontCacheTest& t) { t.request.pixelSize = 13; }},
      {"another pattern", [](FontCacheTest& t) { t.request.pattern = "serif"; }},
  };
  // The baseline is rebuilt in every pass because the previous case left its change behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsetenv("FONTCONFIG_FILE");
    request = {"sans-serif", 12};
    WriteText(config, "<fontconfig/>");
    WriteText(fontFile, "not really a font");
    fs::remove(absent);
    fs::remove(folder + "/10-new.conf");
    ASSERT_TRUE(Keep());
    ASSERT_EQ(Look(), entry);
    // File times come from a clock that ticks every few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c.change(*this);
    EXPECT_FALSE(Look());
  }
}

TEST_F(FontCacheTest, InputsChangedTooRecentlyAreNotKept) {
  // Changed while fontconfig read it, or just before: a later change could keep the same times.
  EXPECT_FALSE(font_cache::Write(cache, request, entry, Inputs(), SecondsFromNow(0)));
  // A refused write leaves no file behind.
  EXPECT_FALSE(fs::exists(cache));
  EXPECT_FALSE(font_cache::Write(cache, request, entry, Inputs(), SecondsFromNow(-60)));
  // The inputs were made when the fixture was built, so a read time 3 seconds later is accepted,
  // while a read time of now, or a minute ago, falls at or before their last change.
  EXPECT_TRUE(font_cache::Write(cache, request, entry, Inputs(), SecondsFromNow(3)));
}

// Tab and newline separate the cache's fields and lines, so a path or FONTCONFIG_FILE holding one
// is refused, as is any relative path, including the cache's own.
TEST_F(FontCacheTest, PathsItCannotRecordAreNotKept) {
  EXPECT_FALSE(font_cache::Write(cache, request, entry, {config, "relative/path"}, SecondsFromNow(5)));
  EXPECT_FALSE(font_cache::Write(cache, request, entry, {config, root + "/tab\there"}, SecondsFromNow(5)));
  EXPECT_FALSE(font_cache::Write("relative/cache", request, entry, Inputs(), SecondsFromNow(5)));
  setenv("FONTCONFIG_FILE", "line\nbreak", 1);
  EXPECT_FALSE(Keep());
  EXPECT_FALSE(fs::exists(cache));
}

TEST_F(FontCacheTest, DamagedOrForeignFilesAreIgnored) {
  ASSERT_TRUE(Keep());
  const std::string good = ReadText(cache);
  // Everything before the last "end" line, so body lacks only that closing line.
  const std::string body = good.substr(0, good.rfind("end\t"));
  // The offset of the match line itself, just past the newline that precedes it.
  const std::size_t matchAt = body.find("\nmatch\t") + 1;
  const std::string beforeMatch = body.substr(0, matchAt);
  // The match line including its newline, so replacements must end with one too.
  const std::string matchLine = body.substr(matchAt, body.find('\n', matchAt) + 1 - matchAt);
  const std::string rest = body.substr(matchAt + matchLine.size());
  // SealedFontCache completes the text so it reads as a written file would; the accepted
  // withMatch(matchLine) after the loop shows this.
  auto withMatch = [&](const std::string& line) { return SealedFontCache(beforeMatch + line + rest); };
  // The same with the line starting `prefix` after the match replaced.
  auto withLine = [&](const std::string& prefix, const std::string& line) {
    // Only the first line starting with prefix is replaced, through its newline; an empty
    // replacement removes the line.
    const std::size_t at = rest.find(prefix);
    return SealedFontCache(beforeMatch + matchLine + rest.substr(0, at) + line +
                           rest.substr(rest.find('\n', at) + 1));
  };
  const std::string font = fontFile;
  struct Case {
    const char* what;
    std::string content;
  };
  // After the path, the match line holds the face index, the pixel size, two 0-or-1 flags, the
  // hint style and two more numbers; hint style 1 is kept and 7 is refused. Coverage is lowercase
  // hex, two digits per byte, with width times height bytes.
  const Case cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"without its last byte", good.substr(0, good.size() - 1)},
      {"a byte changed",
       [&] {
         std::string s = good;
         // "match\t" is six characters, so this flips the low bit of the path's second character
         // and leaves the file's length unchanged.
         s[s.find("match\t") + 7] ^= 1;
         return s;
       }()},
      {"hash line missing", body},
      {"another version", SealedFontCache("rowmark font cache 2" + body.substr(body.find('\n')))},
      {"garbage", SealedFontCache(std::string(300, '\x01'))},
      {"relative font file", withMatch("match\tFace.ttf\t0\t12\t1\t1\t1\t0\t0\n")},
      {"font file not among the inputs", withMatch("match\t/usr/share/fonts/x.ttf\t0\t12\t1\t1\t1\t0\t0\n")},
      {"size not a number", withMatch("match\t" + font + "\t0\tnan\t1\t1\t1\t0\t0\n")},
      {"size zero", withMatch("match\t" + font + "\t0\t0\t1\t1\t1\t0\t0\n")},
      {"size huge", withMatch("match\t" + font + "\t0\t1e300\t1\t1\t1\t0\t0\n")},
      {"negative face", withMatch("match\t" + font + "\t-1\t12\t1\t1\t1\t0\t0\n")},
      {"hint style out of range", withMatch("match\t" + font + "\t0\t12\t1\t1\t7\t0\t0\n")},
      {"flag not 0 or 1", withMatch("match\t" + font + "\t0\t12\t2\t1\t1\t0\t0\n")},
      {"a field too many", withMatch("match\t" + font + "\t0\t12\t1\t1\t1\t0\t0\t0\n")},
      {"trailing characters in a number", withMatch("match\t" + font + "\t0x\t12\t1\t1\t1\t0\t0\n")},
      {"metrics missing", withLine("metrics\t", "")},
      {"metrics not numbers", withLine("metrics\t", "metrics\t12\tthree\n")},
      {"coverage short of its size", withLine("glyph\t65\t", "glyph\t65\t0\t9\t2\t2\t7\t0080ff\n")},
      {"coverage not hex", withLine("glyph\t65\t", "glyph\t65\t0\t9\t2\t2\t7\t0080fg40\n")},
      {"coverage in capitals", withLine("glyph\t65\t", "glyph\t65\t0\t9\t2\t2\t7\t0080FF40\n")},
      {"glyph too large", withLine("glyph\t65\t", "glyph\t65\t0\t9\t100000\t0\t7\t\n")},
      {"negative glyph size", withLine("glyph\t65\t", "glyph\t65\t0\t9\t-2\t-2\t7\t0080ff40\n")},
      {"not a code point", withLine("glyph\t65\t", "glyph\t1114112\t0\t9\t2\t2\t7\t0080ff40\n")},
      {"glyph after the inputs", SealedFontCache(body + "glyph\t66\t0\t0\t0\t0\t4\t\n")},
      {"relative input", SealedFontCache(body + "input\tabsent\tsomewhere\n")},
      {"unknown line", SealedFontCache(body + "kerning\t65\n")},
      {"input without its state", SealedFontCache(body + "input\t" + config + "\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(cache, c.content);
    // Kept private, so that only the content decides whether the file is refused.
    chmod(cache.c_str(), 0600);
    EXPECT_FALSE(Look());
  }
  // The hand-written files above are refused for their content, not for how they were written.
  WriteText(cache, withMatch(matchLine));
  EXPECT_EQ(Look(), entry);
  // And a damaged file is simply replaced by the next one kept.
  WriteText(cache, "damaged");
  // Keep overwrites the damaged file rather than failing on it.
  ASSERT_TRUE(Keep());
  EXPECT_EQ(Look(), entry);
}

TEST_F(FontCacheTest, OnlyAPrivateRegularFileIsRead) {
  ASSERT_TRUE(Keep());
  const std::string good = ReadText(cache);
  // Another user may have written a file anyone can write.
  chmod(cache.c_str(), 0622);
  EXPECT_FALSE(Look());
  chmod(cache.c_str(), 0600);
  ASSERT_EQ(Look(), entry);

  // A link to a good file is not followed.
  const std::string elsewhere = root + "/elsewhere";
  fs::rename(cache, elsewhere);
  fs::create_symlink(elsewhere, cache);
  EXPECT_FALSE(Look());
  fs::remove(cache);

  // A FIFO in its place must not hold the start up.
  ASSERT_EQ(mkfifo(cache.c_str(), 0600), 0);
  EXPECT_FALSE(Look());
  fs::remove(cache);

  fs::create_directory(cache);
  EXPECT_FALSE(Look());
  fs::remove(cache);

  // The good content at the start does not save a file with 300 KiB of trailing bytes.
  WriteText(cache, good + std::string(300 * 1024, '#'));
  EXPECT_FALSE(Look());

  // Only root can give the file to another user, 12345, so this case runs only as root.
  if (geteuid() == 0) {
    WriteText(cache, good);
    chmod(cache.c_str(), 0600);
    ASSERT_EQ(chown(cache.c_str(), 12345, 12345), 0);
    EXPECT_FALSE(Look());
  }
}

// Both leftovers share the cache's name plus a dot and a suffix; only their age differs.
TEST_F(FontCacheTest, AStaleTemporaryFileIsCleanedAndAFreshOneKept) {
  const std::string cacheFolder = fs::path(cache).parent_path();
  fs::create_directories(cacheFolder);
  const std::string stale = cacheFolder + "/font-cache.AbCdEf";
  const std::string fresh = cacheFolder + "/font-cache.GhIjKl";
  WriteText(stale, "left by a writer that died");
  WriteText(fresh, "another writer's, still being written");
  // The modification time is set two hours back, leaving the access time unchanged.
  const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 2 * 3600, 0}};
  utimensat(AT_FDCWD, stale.c_str(), old, 0);
  ASSERT_TRUE(Keep());
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
}

// XDG_CACHE_HOME is used only when absolute, otherwise HOME/.cache; without an absolute HOME the
// path is empty.
TEST(FontCacheDefaultPathTest, FollowsTheCacheHome) {
  SavedEnvironment saved({"HOME", "XDG_CACHE_HOME"});
  struct Case {
    const char* home;
    const char* cacheHome;
    std::string path;
  };
  const Case cases[] = {
      {"/home/ann", "/var/cache/ann", "/var/cache/ann/rowmark/font-cache"},
      {"/home/ann", nullptr, "/home/ann/.cache/rowmark/font-cache"},
      {"/home/ann", "", "/home/ann/.cache/rowmark/font-cache"},
      // A relative cache home is ignored, as the base directory rules say.
      {"/home/ann", "cache", "/home/ann/.cache/rowmark/font-cache"},
      {nullptr, nullptr, ""},
      {"relative", nullptr, ""},
  };
  for (const Case& c : cases) {
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    c.cacheHome ? setenv("XDG_CACHE_HOME", c.cacheHome, 1) : unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(font_cache::DefaultPath(), c.path) << (c.home ? c.home : "(no HOME)");
  }
}

TEST(FontCacheIncludesTest, NamesEveryPlaceAnIncludeCanResolveTo) {
  SavedEnvironment saved({"HOME", "XDG_CONFIG_HOME", "FONTCONFIG_PATH"});
  setenv("HOME", "/home/ann", 1);
  setenv("XDG_CONFIG_HOME", "/home/ann/.config", 1);
  unsetenv("FONTCONFIG_PATH");
  // The xdg prefix resolves under XDG_CONFIG_HOME, ~ under HOME, and surrounding whitespace is
  // trimmed. The relative conf.d resolves beside the configuration file, in /opt/fc;
  // /etc/fonts/conf.d is also named, and the dir element adds nothing.
  const std::string text =
      "<fontconfig>\n"
      "  <include ignore_missing=\"yes\" prefix=\"xdg\">fontconfig/conf.d</include>\n"
      "  <include ignore_missing=\"yes\">~/.fonts.conf</include>\n"
      "  <include>  /etc/fonts/local.conf\n  </include>\n"
      "  <include ignore_missing=\"yes\">conf.d</include>\n"
      "  <include/>\n"
      "  <dir>/usr/share/fonts</dir>\n"
      "</fontconfig>\n";
  const std::vector<std::string> expected = {
      "/home/ann/.config/fontconfig/conf.d",
      "/home/ann/.fonts.conf",
      "/etc/fonts/local.conf",
      "/opt/fc/conf.d",
      "/etc/fonts/conf.d",
  };
  EXPECT_EQ(font_cache::IncludedPaths(text, "/opt/fc/fonts.conf"), expected);
  // An include without its closing tag gives an empty list.
  EXPECT_TRUE(font_cache::IncludedPaths("<include>unterminated", "/etc/fonts/fonts.conf").empty());
}

}  // namespace
}  // namespace gfx
