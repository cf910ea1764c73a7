// Keys shown to a screen reader before the program acts on them: held until it answers, dropped
// when it takes them, and never overtaken by the input that came after them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "support/app_harness.h"

namespace {

using platform::a11y::KeyStroke;
using testing_support::AppHarness;
namespace keys = platform::keys;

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
  Form1KeyOffer() : h(false) {
    h.app->EnableAccessibility(
        [this](platform::EventLoop&, platform::a11y::Tree&) {
          return std::make_unique<ScreenReaderBridge>(reader);
        },
        "1.0.0");
    h.Start();
    while (!reader) h.backend->Loop().RunOnce(true);
  }

  // The reader answers offer `i`; what it lets through is handled from the loop's next turn.
  void Answer(std::size_t i, bool taken) {
    reader->offers.at(i).answer(taken);
    h.backend->Loop().RunOnce(false);
    h.Pump();
  }
  void Release(std::uint32_t key) {
    h.backend->Push({.type = platform::EventType::KeyUp, .time = h.backend->Now(), .key = key});
    h.Pump();
  }

  AppHarness h;
  ScreenReaderBridge* reader = nullptr;
};

TEST_F(Form1KeyOffer, AKeyWaitsForTheReaderAndGoesOnWhenItIsLeft) {
  h.Key(keys::Down);
  ASSERT_EQ(reader->offers.size(), 1u);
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
  ASSERT_EQ(reader->offers.size(), 2u);
  EXPECT_EQ(h.grid->Row(), 1);
  EXPECT_EQ(h.grid->Cells(4, 5), "");

  // The later key's answer alone lets nothing through.
  Answer(1, false);
  EXPECT_EQ(h.grid->Row(), 1);

  Answer(0, false);
  EXPECT_EQ(h.grid->Row(), 6);
  for (int row : {2, 5, 6}) EXPECT_EQ(h.grid->Cells(4, row), "1") << "row " << row;
}

TEST_F(Form1KeyOffer, ReleasesAreOfferedAndChangeNothing) {
  Release(keys::Down);
  ASSERT_EQ(reader->offers.size(), 1u);
  EXPECT_FALSE(reader->offers[0].key.press);
  Answer(0, false);
  EXPECT_EQ(h.grid->Row(), 1);
  EXPECT_EQ(h.grid->Cells(4, 1), "");
}

TEST_F(Form1KeyOffer, WithoutAReaderAskingKeysGoStraightThrough) {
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

}  // namespace
