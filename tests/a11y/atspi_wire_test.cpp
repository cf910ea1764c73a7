/*
 * Checks the AT-SPI wire mapping without a bus: which registered listener strings cover which
 * emitted signals, how registrations from the same client are counted and removed, how node ids
 * turn into object paths and back, and which paths the bridge claims. It also checks that role and
 * state numbers map into AT-SPI's two state words and enums. The last test sends every known role
 * and state to the system's libatspi through python3 and its GObject bindings, and needs both
 * installed to pass.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "a11y/atspi/atspi_names.h"
#include "a11y/atspi/event_listeners.h"
#include "a11y/atspi/object_paths.h"

namespace {

using namespace platform;

struct ListenerCase {
  const char* registered;
  const char* iface;
  const char* member;
  const char* kind;
  bool wanted;
};

class EventListenerMatch : public ::testing::TestWithParam<ListenerCase> {};

// Each case registers one listener for client ":1.5". A registered string matches regardless of
// case and of CamelCase versus hyphenated spelling. An omitted or empty part matches every value.
// The first part must name the signal's interface, which is why "Focus::" and "Window::" miss
// Object signals.
TEST_P(EventListenerMatch, AnEmptyPartMatchesEverything) {
  const ListenerCase& c = GetParam();
  atspi::EventListeners listeners;
  listeners.Add(":1.5", c.registered);
  EXPECT_EQ(listeners.Wanted(c.iface, c.member, c.kind), c.wanted);
}

constexpr const char* kObject = "org.a11y.atspi.Event.Object";
constexpr const char* kWindow = "org.a11y.atspi.Event.Window";

INSTANTIATE_TEST_SUITE_P(
    RegistryNames, EventListenerMatch,
    ::testing::Values(ListenerCase{"Object:StateChanged:Focused", kObject, "StateChanged", "focused", true},
                      ListenerCase{"Object:StateChanged:Focused", kObject, "StateChanged", "selected", false},
                      ListenerCase{"Object:StateChanged:", kObject, "StateChanged", "selected", true},
                      ListenerCase{"Object::", kObject, "SelectionChanged", "", true},
                      ListenerCase{"Object", kObject, "PropertyChange", "accessible-name", true},
                      ListenerCase{"Object:PropertyChange:AccessibleName", kObject, "PropertyChange",
                                   "accessible-name", true},
                      ListenerCase{"Object:PropertyChange:AccessibleDescription", kObject, "PropertyChange",
                                   "accessible-name", false},
                      ListenerCase{"object:active-descendant-changed", kObject, "ActiveDescendantChanged", "",
                                   true},
                      ListenerCase{"Window:Activate:", kWindow, "Activate", "", true},
                      ListenerCase{"Window:Activate:", kWindow, "Deactivate", "", false},
                      ListenerCase{"Focus::", kObject, "StateChanged", "focused", false},
                      ListenerCase{"Window::", kObject, "StateChanged", "active", false}));

// The two identical registrations from :1.5 need two removals. Removing an event that :1.7 never
// registered leaves :1.5 untouched. Removing "" for :1.7 drops its Window:Activate: registration,
// which empties the set.
TEST(EventListeners, ADeregistrationTakesOneRegistrationOfThatClient) {
  atspi::EventListeners listeners;
  listeners.Add(":1.5", "Object:StateChanged:Focused");
  listeners.Add(":1.5", "Object:StateChanged:Focused");
  listeners.Add(":1.7", "Window:Activate:");
  listeners.Remove(":1.7", "Object:StateChanged:Focused");
  listeners.Remove(":1.5", "Object:StateChanged:Focused");
  EXPECT_TRUE(listeners.Wanted(kObject, "StateChanged", "focused"));
  listeners.Remove(":1.5", "Object:StateChanged:Focused");
  EXPECT_FALSE(listeners.Wanted(kObject, "StateChanged", "focused"));
  EXPECT_FALSE(listeners.Empty());
  listeners.Remove(":1.7", "");
  EXPECT_TRUE(listeners.Empty());
}

// The application node maps to ".../root" and kNoNode maps to the null path. Other ids are written
// in decimal. NodeOfPath rejects a missing or non-numeric id, 0, look-alike prefixes and the null
// path. It also rejects 99999999999, while 4000000000 passes in the next test.
TEST(AtspiObjectPaths, RoundTripAndRejectWhatIsNotOurs) {
  EXPECT_EQ(atspi::PathOf(a11y::kApplication), "/org/a11y/atspi/accessible/root");
  EXPECT_EQ(atspi::PathOf(42), "/org/a11y/atspi/accessible/42");
  EXPECT_EQ(atspi::PathOf(a11y::kNoNode), "/org/a11y/atspi/null");
  EXPECT_EQ(atspi::NodeOfPath("/org/a11y/atspi/accessible/root"), a11y::kApplication);
  EXPECT_EQ(atspi::NodeOfPath("/org/a11y/atspi/accessible/42"), 42u);
  for (const char* bad :
       {"/org/a11y/atspi/accessible", "/org/a11y/atspi/accessible/", "/org/a11y/atspi/accessible/4x",
        "/org/a11y/atspi/accessible/0", "/org/a11y/atspi/accessibleX/4", "/org/a11y/atspi/null",
        "/org/a11y/atspi/accessible/99999999999"})
    EXPECT_FALSE(atspi::NodeOfPath(bad).has_value()) << bad;
}

// Accepted are the root, each folder above the accessible paths, each node path and the cache.
// Anything below a node, any look-alike prefix, the null path and the registry are left out.
TEST(AtspiObjectPaths, SdBusIsLeftOnlyThePathsOfNodesTheCacheAndTheFoldersAboveThem) {
  for (const char* served : {"/", "/org", "/org/a11y", "/org/a11y/atspi", "/org/a11y/atspi/accessible",
                             "/org/a11y/atspi/accessible/root", "/org/a11y/atspi/accessible/7",
                             "/org/a11y/atspi/accessible/4000000000", "/org/a11y/atspi/cache"})
    EXPECT_TRUE(atspi::IsServedPath(served)) << served;
  for (const char* other : {"/x", "/org/a11", "/org/a11y/atspi/accessibleX", "/org/a11y/atspi/accessible/7/0",
                            "/org/a11y/atspi/accessible/99999999999", "/org/a11y/atspi/cache/x",
                            "/org/a11y/atspi/null", "/org/a11y/atspi/registry"})
    EXPECT_FALSE(atspi::IsServedPath(other)) << other;
}

TEST(AtspiNames, StatesGoToTheirBitsInTwoWords) {
  const auto words = atspi::StateWords(a11y::Bit(a11y::State::Active) | a11y::Bit(a11y::State::Focused) |
                                       a11y::Bit(a11y::State::ManagesDescendants));
  // All three of these states land in the first word, so the second word stays zero.
  EXPECT_EQ(words[0], (1u << 1) | (1u << 12) | (1u << 31));
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(atspi::InfoOf(a11y::Role::ColumnHeader).number, 57u);
  const auto signal =
      atspi::SignalOf({.kind = a11y::EventKind::StateChanged, .state = a11y::State::Selected});
  EXPECT_STREQ(signal.member, "StateChanged");
  EXPECT_EQ(signal.kind, "selected");
}

// Every role and state of ours against AT-SPI's own enums, as Debian's libatspi publishes them
// (through its GObject introspection data, which the pyatspi tests use too).
TEST(AtspiNames, EveryRoleAndStateIsNumberedAndNamedAsAtSpiPublishesThem) {
  // Each role and state becomes one tab-separated line. A failed set insert means two entries
  // share a number, and the test reports that entry's name.
  std::string table;
  std::set<std::uint32_t> roleNumbers, stateNumbers;
  for (const atspi::RoleInfo& r : atspi::KnownRoles()) {
    table += "role\t" + std::to_string(r.number) + "\t" + r.name + "\n";
    EXPECT_TRUE(roleNumbers.insert(r.number).second) << r.name;
  }
  for (const atspi::StateInfo& s : atspi::KnownStates()) {
    table += "state\t" + std::to_string(s.number) + "\t" + s.name + "\n";
    EXPECT_TRUE(stateNumbers.insert(s.number).second) << s.name;
  }
  const std::string script =
      "import sys, gi\n"
      "gi.require_version('Atspi', '2.0')\n"
      "from gi.repository import Atspi\n"
      "for line in sys.stdin:\n"
      "    kind, number, name = line.rstrip('\\n').split('\\t')\n"
      "    n = int(number)\n"
      "    known = Atspi.role_get_name(Atspi.Role(n)) if kind == 'role' else Atspi.StateType(n).value_nick\n"
      "    if known != name:\n"
      "        print('%s %d is %r, not %r' % (kind, n, known, name))\n"
      "print('checked')\n";
  // The script uses only single quotes, so it can sit inside the shell's double quotes. The quoted
  // 'EOF' heredoc passes the table to stdin without shell expansion.
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" <<'EOF'\n" + table + "EOF\n";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  EXPECT_EQ(pclose(pipe), 0);
  // The script prints one line per mismatch before "checked". Output of exactly "checked\n"
  // together with exit status 0 therefore means every entry matched.
  EXPECT_EQ(out, "checked\n");
}

}  // namespace
