// The program keeps fontconfig's answer between starts: a start after the configuration changed
// uses the new settings, and a damaged cache is only a slower start.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "rowmark_fixture.h"
#include "support/font_cache_seal.h"
#include "x_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A configuration of the test's own: DejaVu Sans for every request, antialiased or not.
std::string Configuration(const std::string& cacheFolder, bool antialias) {
  return "<?xml version=\"1.0\"?>\n"
         "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
         "<fontconfig>\n"
         "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
         "  <cachedir>" +
         cacheFolder +
         "</cachedir>\n"
         "  <match target=\"pattern\"><edit name=\"family\" mode=\"assign_replace\" binding=\"strong\">"
         "<string>DejaVu Sans</string></edit></match>\n"
         "  <match target=\"font\"><edit name=\"antialias\" mode=\"assign\"><bool>" +
         (antialias ? "true" : "false") +
         "</bool></edit></match>\n"
         "</fontconfig>\n";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A cache file's text with its last line, the hash of the rest, made anew.
std::string Resealed(const std::string& text) {
  return testing_support::SealedFontCache(text.substr(0, text.rfind("end\t")));
}

class FontCacheE2E : public RowmarkE2E {
 protected:
  FontCacheE2E() {
    const std::string& xdg = home.Env().front();  // XDG_CACHE_HOME=...
    const std::string cacheHome = xdg.substr(xdg.find('=') + 1);
    // In a folder of its own: the folder is watched too, and fontconfig writes beside it.
    const fs::path folder = fs::path(cacheHome).parent_path() / "fontconfig-conf";
    fs::create_directories(folder);
    configFile = folder / "fonts.conf";
    cacheFile = cacheHome + "/rowmark/font-cache";
    WriteConfiguration(true);
    // A configuration is kept only once it has stood for a moment: file times can be coarse.
    std::this_thread::sleep_for(2200ms);
  }

  void WriteConfiguration(bool antialias) {
    std::ofstream(configFile, std::ios::trunc)
        << Configuration(fs::path(configFile).parent_path().parent_path() / "fontconfig-cache", antialias);
  }

  // Starts the program with its start-up trace on; how it found its font, as the trace tells.
  std::string Start() {
    std::vector<std::string> env = home.Env();
    env.push_back("FONTCONFIG_FILE=" + configFile);
    env.push_back("ROWMARK_STARTUP_TRACE=1");
    program = std::make_unique<Program>(BinaryUnderTest(), xvfb.Name(), env);
    auto found = client.FindWindow("Form1");
    EXPECT_TRUE(found) << program->Stderr();
    if (found) window = *found;
    EXPECT_TRUE(
        WaitFor([&] { return program->Stderr().find("startup-trace end") != std::string::npos; }, 10s));
    const std::string trace = program->Stderr();
    if (trace.find("font from cache") != std::string::npos) return "cache";
    if (trace.find("fontconfig loaded") != std::string::npos) return "fontconfig";
    return "neither: " + trace;
  }

  // "ABC" in cell (1, 1) once the frame is finished.
  gfx::PixelBuffer Text() {
    EXPECT_TRUE(WaitPixel(2, kRowHeight, gfx::ColorToPixel(gfx::clRed)));  // a focus dot
    // Inside the focus dots above and below.
    return client.Capture(WindowInfo{window.id, RootX(100), RootY(kRowHeight + 1), 40, kRowHeight - 4});
  }

  static int GrayLevels(const gfx::PixelBuffer& text) {
    std::set<gfx::Pixel> levels;
    for (int y = 0; y < text.Height(); ++y)
      for (int x = 0; x < text.Width(); ++x) levels.insert(text.At(x, y));
    return static_cast<int>(levels.size());
  }

  bool WaitCacheKept() {
    return WaitFor([&] { return fs::exists(cacheFile); }, 5s);
  }

  const TemporaryXdgHome home;
  std::string configFile;
  std::string cacheFile;
};

TEST_F(FontCacheE2E, AChangedConfigurationIsUsedAtTheNextStart) {
  EXPECT_EQ(Start(), "fontconfig");
  const gfx::PixelBuffer smooth = Text();
  EXPECT_GT(GrayLevels(smooth), 2) << "antialiased text has shades between black and white";
  ASSERT_TRUE(WaitCacheKept());
  program.reset();

  EXPECT_EQ(Start(), "cache");
  EXPECT_EQ(CountDifferences(Text(), smooth), 0);
  program.reset();

  // Straight after the change, as a user trying a setting would.
  WriteConfiguration(false);
  EXPECT_EQ(Start(), "fontconfig");
  const gfx::PixelBuffer sharp = Text();
  EXPECT_EQ(GrayLevels(sharp), 2) << "without antialiasing, only black and white";
  program.reset();
  // A configuration this fresh is not kept, so the next start asks fontconfig again too.
  EXPECT_EQ(Start(), "fontconfig");
  EXPECT_EQ(CountDifferences(Text(), sharp), 0);
}

TEST_F(FontCacheE2E, ADamagedCacheOnlyCostsTheStartItsTime) {
  EXPECT_EQ(Start(), "fontconfig");
  const gfx::PixelBuffer text = Text();
  ASSERT_TRUE(WaitCacheKept());
  program.reset();

  const std::string kept = ReadFile(cacheFile);
  ASSERT_GT(kept.size(), 100u);
  // Cut short where a crash could have left it, were it not renamed into place whole.
  std::ofstream(cacheFile, std::ios::binary | std::ios::trunc) << kept.substr(0, kept.size() / 2);
  EXPECT_EQ(Start(), "fontconfig");
  EXPECT_EQ(CountDifferences(Text(), text), 0);
  // The next one kept replaces it.
  EXPECT_TRUE(WaitFor([&] { return ReadFile(cacheFile) == kept; }, 5s));
  program.reset();
  EXPECT_EQ(Start(), "cache");
  EXPECT_EQ(CountDifferences(Text(), text), 0);
}

TEST_F(FontCacheE2E, AGlyphNotKeptIsRenderedAsBefore) {
  EXPECT_EQ(Start(), "fontconfig");
  const gfx::PixelBuffer text = Text();
  ASSERT_TRUE(WaitCacheKept());
  program.reset();

  // Without its "B": the font comes from the cache, that letter from FreeType.
  std::string kept = ReadFile(cacheFile);
  const std::size_t b = kept.find("\nglyph\t66\t");
  ASSERT_NE(b, std::string::npos);
  kept.erase(b + 1, kept.find('\n', b + 1) - b);
  std::ofstream(cacheFile, std::ios::binary | std::ios::trunc) << Resealed(kept);
  EXPECT_EQ(Start(), "cache");
  EXPECT_EQ(CountDifferences(Text(), text), 0);
}

}  // namespace
}  // namespace e2e
