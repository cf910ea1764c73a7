/*
 * Tests the startup-notification helpers. StartupRemoveMessage quotes an ID after "remove: ID="
 * and escapes its quotes and backslashes. StartupMessageChunks splits a message and its
 * terminating NUL into 20-byte parts, and StartupIdTime reads the number after the last _TIME
 * mark.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/x11/wire/startup_message.h"

namespace {

using platform::x11::StartupIdTime;
using platform::x11::StartupMessageChunks;
using platform::x11::StartupRemoveMessage;

TEST(X11StartupMessage, RemoveQuotesTheIdAndEscapesQuotesAndBackslashes) {
  EXPECT_EQ(StartupRemoveMessage("xfce4-panel-123-host-rowmark-0_TIME4567"),
            "remove: ID=\"xfce4-panel-123-host-rowmark-0_TIME4567\"");
  EXPECT_EQ(StartupRemoveMessage("a b\"c\\d"), "remove: ID=\"a b\\\"c\\\\d\"");
  EXPECT_EQ(StartupRemoveMessage(""), "remove: ID=\"\"");
}

TEST(X11StartupMessage, ChunksCarryTheMessageAndItsNulInTwentyByteParts) {
  struct Case {
    std::size_t length;
    std::size_t chunks;
  };
  // 19 characters and the NUL fill one message exactly; one more character needs a second.
  const Case cases[] = {{0, 1}, {19, 1}, {20, 2}, {39, 2}, {40, 3}};
  for (const Case& c : cases) {
    std::string message(c.length, 'x');
    // Cycling letters make a dropped or reordered chunk visible in the joined text.
    for (std::size_t i = 0; i < c.length; ++i) message[i] = static_cast<char>('a' + i % 26);
    const auto chunks = StartupMessageChunks(message);
    ASSERT_EQ(chunks.size(), c.chunks) << c.length;
    std::string joined;
    for (const auto& chunk : chunks) joined.append(chunk.data(), chunk.size());
    EXPECT_EQ(joined.substr(0, c.length), message) << c.length;
    // With 20 characters, the first chunk holds all of them and the second holds the NUL and 19
    // padding NULs, so bytes 20 to 39 are all zero.
    EXPECT_EQ(joined.find_first_not_of('\0', c.length), std::string::npos) << "NUL-terminated and padded";
  }
}

TEST(X11StartupMessage, TheLaunchTimeIsTheNumberAfterTheLastTimeMark) {
  struct Case {
    const char* id;
    std::optional<std::uint32_t> time;
  };
  const Case cases[] = {
      {"launcher-42-host-rowmark-1_TIME123456", 123456},
      {"a_TIME1-b_TIME99", 99},
      {"launcher_TIME77.extra", 77},
      {"launcher-without-a-time", std::nullopt},
      {"launcher_TIME", std::nullopt},
      {"launcher_TIMEabc", std::nullopt},
      {"launcher_TIME4294967295", 4294967295u},
      {"launcher_TIME4294967296", std::nullopt},
  };
  // The last "_TIME" wins, digits end at the first non-digit, and 4294967295 is the largest time
  // accepted.
  for (const Case& c : cases) EXPECT_EQ(StartupIdTime(c.id), c.time) << c.id;
}

}  // namespace
