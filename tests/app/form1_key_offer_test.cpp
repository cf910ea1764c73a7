// Keys shown to a screen reader before the program acts on them: held until it answers, dropped
// when it takes them, and never overtaken by the input that came after them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/app_harness.h"

namespace {

using platform::a11y::KeyStroke;
using testing_support::AppHarness;
namespace keys = platform::keys;

// Listens always, drops every posted event and records each offered key with its answer callback.
// The constructor writes itself into the caller's pointer, so a test can reach the bridge the
// program owns. wantsKeys controls whether keys are offered at all.
class ScreenReaderBridge : public platform::a11y::Bridge {
 public:
  struct Offer {
    KeyStroke key;
    std::function<void(bool)> answer;
  };
  explicit ScreenReaderBridge(ScreenReaderBridge*& self) { self = this; }
  bool Listening() const override { return true; }
  void Post(std::span<const platform::a11y::Event>) override {}
  bool WantsKeys() const override { return wantsKeys; }
  void OfferKey(const KeyStroke& key, std::function<void(bool)> answer) override {
    offers.push_back({key, std::move(answer)});
  }

  bool wantsKeys = true;
  std::vector<Offer> offers;
};

class Form1KeyOffer : public ::testing::Test {
 protected:
  // The harness is constructed with false and then started with a factory that builds the
  // screen-reader bridge, so reader is set once the factory runs.
  Form1KeyOffer() : h(false) {
    h.StartAccessible([this](platform::EventLoop&, platform::a11y::Tree&) {
      return std::make_unique<ScreenReaderBridge>(reader);
    });
  }
  void SetUp() override { ASSERT_NE(reader, nullptr) << "no bridge at the first loop turn"; }

  // The reader answers offer `i`; what it lets through is handled from the loop's next turn.
  void Answer(std::size_t i, bool taken) {
    // at throws if offer i was never made.
    reader->offers.at(i).answer(taken);
    h.backend->Loop().RunOnce(false);
    h.Pump();
  }
  void Release(std::uint32_t key) {
    // Only a KeyUp is pushed, stamped with the backend's current time.
    h.backend->Push({.type = platform::EventType::KeyUp, .time = h.backend->Now(), .key = key});
    h.Pump();
  }

  AppHarness h;
  ScreenReaderBridge* reader = nullptr;
};

TEST_F(Form1KeyOffer, AKeyWaitsForTheReaderAndGoesOnWhenItIsLeft) {
  h.Key(keys::Down);
  ASSERT_EQ(reader->offers.size(), 1u);
  // The press is offered, and the grid stays on row 1 with no mark until the reader answers.
  EXPECT_TRUE(reader->offers[0].key.press);
  EXPECT_EQ(reader->offers[0].key.keysym, keys::Down);
  EXPECT_EQ(h.grid->Row(), 1);
  EXPECT_EQ(h.grid->Cells(4, 2), "");

  Answer(0, false);
  EXPECT_EQ(h.grid->Row(), 2);
  EXPECT_EQ(h.grid->Cells(4, 2), "1");
}

TEST_F(Form1KeyOffer, AKeyTheReaderTakesNeverReachesTheGrid) {
  h.Key(keys::Down);
  h.Key(keys::Down);
  // The first Down is taken and the second is let through, so the grid moves one row, from 1 to 2.
  Answer(0, true);
  Answer(1, false);
  EXPECT_EQ(h.grid->Row(), 2);
  EXPECT_EQ(h.grid->Cells(4, 2), "1");
  EXPECT_EQ(h.grid->Cells(4, 3), "");
}

TEST_F(Form1KeyOffer, InputBehindAWaitingKeyKeepsItsOrder) {
  h.Key(keys::Down);
  h.ClickRow(5);
  h.Key(keys::Down);
  // The click in between adds no offer, yet it waits behind the first key.
  ASSERT_EQ(reader->offers.size(), 2u);
  EXPECT_EQ(h.grid->Row(), 1);
  EXPECT_EQ(h.grid->Cells(4, 5), "");

  // The later key's answer alone lets nothing through.
  Answer(1, false);
  EXPECT_EQ(h.grid->Row(), 1);

  // Releasing the first key lets all three through in order: Down marks row 2, the click marks row
  // 5, and the last Down marks row 6.
  Answer(0, false);
  EXPECT_EQ(h.grid->Row(), 6);
  for (int row : {2, 5, 6}) EXPECT_EQ(h.grid->Cells(4, row), "1") << "row " << row;
}

TEST_F(Form1KeyOffer, ReleasesAreOfferedAndChangeNothing) {
  // A lone release is offered with press false; let through, it neither moves nor marks.
  Release(keys::Down);
  ASSERT_EQ(reader->offers.size(), 1u);
  EXPECT_FALSE(reader->offers[0].key.press);
  Answer(0, false);
  EXPECT_EQ(h.grid->Row(), 1);
  EXPECT_EQ(h.grid->Cells(4, 1), "");
}

TEST_F(Form1KeyOffer, WithoutAReaderAskingKeysGoStraightThrough) {
  // With wantsKeys off no offer is made, and the press and release reach the grid directly.
  reader->wantsKeys = false;
  h.Key(keys::Down);
  Release(keys::Down);
  EXPECT_TRUE(reader->offers.empty());
  EXPECT_EQ(h.grid->Row(), 2);
  EXPECT_EQ(h.grid->Cells(4, 2), "1");
}

TEST_F(Form1KeyOffer, AKeyAnsweredAtOnceIsHandledFromTheLoop) {
  h.Key(keys::Down);
  reader->offers.at(0).answer(false);
  // Not from inside the answer: that may come from inside the bus library.
  EXPECT_EQ(h.grid->Row(), 1);
  h.backend->Loop().RunOnce(false);
  EXPECT_EQ(h.grid->Row(), 2);
}

// A storm of keys, releases, clicks and wheel steps, with the reader answering late, out of order
// and sometimes taking the key, ends exactly where the same input without the taken keys ends
// with no reader at all.
std::vector<platform::Event> Storm(const AppHarness& h, unsigned seed) {
  using platform::EventType;
  // Each seed yields the same storm, so both runs in the storm test see identical input.
  std::mt19937 rng(seed);
  const std::uint32_t keyChoices[] = {keys::Down,   keys::Up,   keys::Home,  keys::End, keys::PageDown,
                                      keys::PageUp, keys::Left, keys::Right, keys::Tab, keys::KPUp};
  std::vector<platform::Event> out;
  std::uint32_t time = 100000;
  // Of 300 draws, six in ten are keys (a fifth of them shifted, half followed by a release 1 ms
  // later), three are left clicks with a press and release 5 ms apart, and one is a wheel step.
  for (int i = 0; i < 300; ++i) {
    time += 1 + rng() % 700;  // some presses come close enough to make double clicks
    const unsigned what = rng() % 10;
    if (what < 6) {
      const std::uint32_t key = keyChoices[rng() % std::size(keyChoices)];
      const std::uint32_t shift = rng() % 5 == 0 ? platform::mods::Shift : 0;
      out.push_back({.type = EventType::KeyDown, .time = time, .key = key, .shift = shift});
      if (rng() % 2) out.push_back({.type = EventType::KeyUp, .time = time + 1, .key = key, .shift = shift});
    } else if (what < 9) {
      const int x = h.X(10 + static_cast<int>(rng() % 300));
      const int y = h.Y(static_cast<int>(rng() % 200));
      out.push_back(
          {.type = EventType::MouseDown, .time = time, .x = x, .y = y, .button = platform::buttons::Left});
      out.push_back(
          {.type = EventType::MouseUp, .time = time + 5, .x = x, .y = y, .button = platform::buttons::Left});
    } else {
      out.push_back({.type = EventType::Wheel,
                     .time = time,
                     .x = h.X(100),
                     .y = h.Y(100),
                     .wheel = rng() % 2 ? 1 : -1});
    }
  }
  return out;
}

// marks holds one character per grid row 1 to 19; PrintTo gives gtest a readable failure message.
struct GridOutcome {
  int row = 0;
  int col = 0;
  std::string marks;
  friend bool operator==(const GridOutcome&, const GridOutcome&) = default;
  friend void PrintTo(const GridOutcome& o, std::ostream* os) {
    *os << "row " << o.row << ", col " << o.col << ", marks " << o.marks;
  }
};

GridOutcome OutcomeOf(const AppHarness& h) {
  GridOutcome o{h.grid->Row(), h.grid->Col(), ""};
  // For example, marks on rows 2 and 5 give ".x..x" followed by 14 dots.
  for (int r = 1; r < 20; ++r) o.marks += h.grid->Cells(4, r).empty() ? '.' : 'x';
  return o;
}

// Each seed plays the storm twice: once through the reader, recording which key offers it took,
// and once into a plain program that skips those key events.
TEST(Form1KeyOfferStorm, AStormThroughALateAndChoosyReaderEndsAsWithoutTheKeysItTook) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<platform::Event> storm;
    std::set<std::size_t> taken;  // offer numbers: the n-th key event seen
    std::size_t offers = 0;
    GridOutcome withReader;
    {
      AppHarness h(false);
      ScreenReaderBridge* r = nullptr;
      h.StartAccessible([&r](platform::EventLoop&, platform::a11y::Tree&) {
        return std::make_unique<ScreenReaderBridge>(r);
      });
      ASSERT_NE(r, nullptr);
      storm = Storm(h, seed);
      // A separate generator with a different seed keeps the answers independent of the storm's
      // own draws.
      std::mt19937 rng(seed * 7919);
      std::vector<std::size_t> unanswered;
      const auto answerSome = [&](bool all) {
        // A partial pass stops at each answer with one chance in three; a pass with all set
        // answers every waiting offer. In both cases one loop turn and a pump follow, so anything
        // let through is handled.
        while (!unanswered.empty() && (all || rng() % 3 != 0)) {
          const std::size_t pick = rng() % unanswered.size();
          const std::size_t offer = unanswered[pick];
          unanswered.erase(unanswered.begin() + static_cast<std::ptrdiff_t>(pick));
          // Each answer takes the key one time in five.
          const bool take = rng() % 5 == 0;
          if (take) taken.insert(offer);
          // Offers arrive in key-event order, so the offer number is also the key event's number
          // within the storm.
          r->offers[offer].answer(take);
        }
        h.backend->Loop().RunOnce(false);
        h.Pump();
      };
      for (const platform::Event& e : storm) {
        const std::size_t before = r->offers.size();
        h.backend->Push(e);
        h.Pump();
        // Only offers added by this event join the waiting list.
        for (std::size_t i = before; i < r->offers.size(); ++i) unanswered.push_back(i);
        answerSome(false);
      }
      answerSome(true);
      offers = r->offers.size();
      withReader = OutcomeOf(h);
    }

    AppHarness plain;
    std::size_t keyNumber = 0;
    for (const platform::Event& e : storm) {
      const bool key = e.type == platform::EventType::KeyDown || e.type == platform::EventType::KeyUp;
      // keyNumber counts every key event, skipped ones included, so it matches the offer numbers
      // recorded in taken.
      if (key && taken.count(keyNumber++)) continue;
      plain.backend->Push(e);
      plain.Pump();
    }
    // Equal counts show that each key event was offered exactly once.
    ASSERT_EQ(keyNumber, offers);
    // A non-empty taken set shows that taking a key was actually exercised for this seed.
    EXPECT_FALSE(taken.empty());
    EXPECT_EQ(withReader, OutcomeOf(plain));
  }
}

}  // namespace
