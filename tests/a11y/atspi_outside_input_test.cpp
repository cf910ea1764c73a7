// The bus is outside input: any client of the session may call the program's objects, with any
// arguments, as fast as it likes, and vanish without reading the answers. These tests call the real
// tree through a private dbus-daemon as such a client would.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/atspi_program.h"
#include "support/private_bus.h"

namespace {

using platform::a11y::NodeId;
using platform::atspi::PathOf;
using testing_support::BusClient;
using testing_support::ProgramOnBus;
using Clock = std::chrono::steady_clock;

// Interface names as they go into messages and property calls.
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kTable = "org.a11y.atspi.Table";

// A reply kept until the test is done with it.
struct Reply {
  // Holds one reference, taken in CallPath's callback; stays null while no reply has come.
  sd_bus_message* m = nullptr;
  ~Reply() { sd_bus_message_unref(m); }
  // With a null name any error reply matches, which the unknown-method case relies on.
  bool IsError(const char* name) const { return m && sd_bus_message_is_method_error(m, name) > 0; }
};

class BridgeOnBus : public ::testing::Test {
 protected:
  // The daemon must have an address before the program connects; the client is a second
  // connection, and `name` is the program's bus name as the client sees it.
  void SetUp() override {
    ASSERT_FALSE(daemon.Address().empty());
    program = std::make_unique<ProgramOnBus>(daemon.Address());
    ASSERT_TRUE(program->connection);
    client = std::make_unique<BusClient>(daemon.Address());
    ASSERT_TRUE(client->bus);
    name = testing_support::NameOfProgram(*program, *client);
    ASSERT_FALSE(name.empty());
  }

  // Calls `member` on `node` and serves both sides until its reply has come.
  template <class... Args>
  void Call(Reply& reply, NodeId node, const char* iface, const char* member, const char* types,
            Args... args) {
    CallPath(reply, PathOf(node), iface, member, types, args...);
  }
  template <class... Args>
  void CallPath(Reply& reply, const std::string& path, const char* iface, const char* member,
                const char* types, Args... args) {
    sd_bus_message* m = nullptr;
    // Calls go to the program's name found in SetUp, on any path and interface a case picks.
    ASSERT_GE(sd_bus_message_new_method_call(client->bus, &m, name.c_str(), path.c_str(), iface, member), 0);
    if (*types) {
      ASSERT_GE(sd_bus_message_append(m, types, args...), 0);
    }
    sd_bus_slot* slot = nullptr;
    // A captureless lambda converts to the handler type; it takes its own reference because the
    // reply is only lent to the callback, and Reply's destructor releases it.
    const auto keep = [](sd_bus_message* r, void* out, sd_bus_error*) {
      *static_cast<sd_bus_message**>(out) = sd_bus_message_ref(r);
      return 0;
    };
    // 5,000,000 µs is five seconds.
    ASSERT_GE(sd_bus_call_async(client->bus, &slot, m, keep, &reply.m, 5'000'000), 0);
    sd_bus_message_unref(m);
    // The program runs in this process, so both its loop and the client must be turned for the
    // call to go out and its answer to come back.
    const bool answered = testing_support::ServeUntil(*program, *client, [&] { return reply.m != nullptr; });
    // The slot is released only after serving, because releasing a slot that was handed back
    // cancels the pending call.
    sd_bus_slot_unref(slot);
    // The member is printed so a call that went unanswered shows which one it was.
    ASSERT_TRUE(answered) << member;
  }
  // Calls a two-int method and returns the object path from its (so) reply. An error reply fails
  // the read, so it and a missing reply both give "no reference", which matches no real path.
  std::string RefPath(NodeId node, const char* iface, const char* member, std::int32_t a, std::int32_t b) {
    Reply reply;
    Call(reply, node, iface, member, "ii", a, b);
    const char* bus = nullptr;
    const char* path = nullptr;
    if (!reply.m || sd_bus_message_read(reply.m, "(so)", &bus, &path) < 0) return "no reference";
    // The path points into the reply's memory and is copied into the string before `reply` goes.
    return path;
  }

  testing_support::PrivateBus daemon;
  std::unique_ptr<ProgramOnBus> program;
  std::unique_ptr<BusClient> client;
  std::string name;
};

TEST_F(BridgeOnBus, ARowOutsideTheDataRowsHasNoCellAndTheHeadersComeThroughGetColumnHeader) {
  const NodeId table = program->Table();
  const auto& tree = *program->tree;
  // Row -1 and row 19 are outside the data rows: the answer is the null reference, not an error.
  // Row 0 gives the tree's own cell.
  EXPECT_EQ(RefPath(table, kTable, "GetAccessibleAt", -1, 2), "/org/a11y/atspi/null");
  EXPECT_EQ(RefPath(table, kTable, "GetAccessibleAt", 19, 2), "/org/a11y/atspi/null");
  EXPECT_EQ(RefPath(table, kTable, "GetAccessibleAt", 0, 2), PathOf(tree.CellAt(table, 0, 2)));
  // GetIndexAt for rows -1 and -5 must give -1, and row 0 the index the test expects.
  for (const auto& [row, index] : {std::pair{-1, -1}, std::pair{0, 7}, std::pair{-5, -1}}) {
    Reply reply;
    Call(reply, table, kTable, "GetIndexAt", "ii", row, 2);
    // 99 is no expected value, so a reply that left it unread fails the check.
    std::int32_t got = 99;
    ASSERT_GE(sd_bus_message_read(reply.m, "i", &got), 0);
    EXPECT_EQ(got, index) << "row " << row;
  }
  Reply header;
  // The header comes back as the cell the tree holds at row -1, column 2.
  Call(header, table, kTable, "GetColumnHeader", "i", 2);
  const char* bus = nullptr;
  const char* path = nullptr;
  ASSERT_GE(sd_bus_message_read(header.m, "(so)", &bus, &path), 0);
  EXPECT_EQ(path, PathOf(tree.CellAt(table, -1, 2)));
}

// Each call is wrong in one way: a string where two ints belong, an argument to a method that
// takes none, and Properties.Get with one string instead of two.
TEST_F(BridgeOnBus, AWrongSignatureIsAnsweredWithInvalidArgs) {
  const NodeId table = program->Table();
  Reply wrong;
  Call(wrong, table, kTable, "GetAccessibleAt", "s", "x");
  EXPECT_TRUE(wrong.IsError("org.freedesktop.DBus.Error.InvalidArgs"));
  Reply extra;
  Call(extra, table, kAccessible, "GetChildren", "i", 1);
  EXPECT_TRUE(extra.IsError("org.freedesktop.DBus.Error.InvalidArgs"));
  Reply property;
  Call(property, table, "org.freedesktop.DBus.Properties", "Get", "s", kTable);
  EXPECT_TRUE(property.IsError("org.freedesktop.DBus.Error.InvalidArgs"));
  Reply unknown;
  Call(unknown, table, kTable, "NoSuchMethod", "");
  // For an unknown member any error will do; its name is not pinned.
  EXPECT_TRUE(unknown.IsError(nullptr));
}

TEST_F(BridgeOnBus, APathThatIsNoneOfOursIsAnUnknownObjectHoweverLongAndTheRestAreAnsweredAsBefore) {
  // Adds "/x" until the path holds 20000 slashes: one very deep path under the objects' prefix.
  std::string parts20000 = "/org/a11y/atspi/accessible";
  while (std::count(parts20000.begin(), parts20000.end(), '/') < 20000) parts20000 += "/x";
  constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
  struct Case {
    std::string path;
    const char* iface;
    const char* member;
    const char* types;  // "" or "s", the interface's name
    const char* error;  // nullptr: a reply
  };
  // Paths outside the tree, below one of its nodes, or naming no node must give UnknownObject on
  // every interface but Peer; real nodes, the folder above them and the cache are answered.
  const Case cases[] = {
      {"/x", kAccessible, "GetRole", "", "org.freedesktop.DBus.Error.UnknownObject"},
      {PathOf(program->Table()) + "/0", kAccessible, "GetRole", "",
       "org.freedesktop.DBus.Error.UnknownObject"},
      {"/org/a11y/atspi/accessible/01x", kAccessible, "GetRole", "",
       "org.freedesktop.DBus.Error.UnknownObject"},
      {parts20000, kAccessible, "GetRole", "", "org.freedesktop.DBus.Error.UnknownObject"},
      {parts20000, kProperties, "GetAll", "s", "org.freedesktop.DBus.Error.UnknownObject"},
      // Peer is sd-bus's own on every path; a folder above the objects describes them.
      {parts20000, "org.freedesktop.DBus.Peer", "Ping", "", nullptr},
      {"/org/a11y/atspi", "org.freedesktop.DBus.Introspectable", "Introspect", "", nullptr},
      {PathOf(program->Table()), kAccessible, "GetRole", "", nullptr},
      {PathOf(program->Table()), kProperties, "GetAll", "s", nullptr},
      {PathOf(program->Table()), kProperties, "GetStringAtOffset", "",
       "org.freedesktop.DBus.Error.UnknownMethod"},
      {"/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems", "", nullptr},
  };
  // kAccessible is always passed, but it is appended only where `types` is "s", as the interface
  // argument of GetAll.
  for (const Case& c : cases) {
    // The trace keeps 60 characters so the deep path does not flood the output.
    SCOPED_TRACE(c.path.substr(0, 60) + " " + c.member);
    Reply reply;
    CallPath(reply, c.path, c.iface, c.member, c.types, kAccessible);
    ASSERT_TRUE(reply.m);
    const sd_bus_error* error = sd_bus_message_get_error(reply.m);
    // Both sides become strings, so a mismatch prints the error name or "a reply".
    EXPECT_EQ(error ? error->name : "a reply", std::string(c.error ? c.error : "a reply"));
  }
}

TEST_F(BridgeOnBus, TwoThousandCallsQueuedWhileTheProgramWasBusyAreAllAnsweredAtOnce) {
  constexpr int kCalls = 2000;
  const std::string table = PathOf(program->Table());
  // Atomic because the caller thread writes them while this thread reads them.
  std::atomic<int> answered{0};
  std::atomic<bool> sent{false};
  // The caller runs on a thread of its own, as another process would.
  std::thread caller([&] {
    // A connection of its own, used only on this thread.
    BusClient own(daemon.Address());
    if (!own.bus) return;
    const auto count = [](sd_bus_message* m, void* n, sd_bus_error*) {
      // Error replies are not counted, so `answered` counts only successful GetChildren replies.
      if (!sd_bus_message_is_method_error(m, nullptr)) ++*static_cast<std::atomic<int>*>(n);
      return 0;
    };
    // A table's children: about a hundred references in each reply.
    for (int i = 0; i < kCalls; ++i)
      sd_bus_call_method_async(own.bus, nullptr, name.c_str(), table.c_str(), kAccessible, "GetChildren",
                               count, &answered, "");
    // Flushed before `sent`: every call is with the daemon while the program's loop is still idle.
    sd_bus_flush(own.bus);
    sent = true;
    // The thread stops waiting after ten seconds, so join cannot hang.
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (answered < kCalls && Clock::now() < until) {
      own.Process();
      sd_bus_wait(own.bus, 10'000);
    }
  });
  while (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The program's loop turns only on this thread, so during this sleep all 2000 calls queue up for
  // it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // busy: the loop takes no turn
  const auto start = Clock::now();
  // Turns without blocking, and sleeps 200 µs after a turn that returns false so the wait does not
  // spin.
  while (answered < kCalls && Clock::now() - start < std::chrono::seconds(10))
    if (!program->Loop().RunOnce(false)) std::this_thread::sleep_for(std::chrono::microseconds(200));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  caller.join();
  EXPECT_EQ(answered, kCalls);
  // The time is recorded and printed but never asserted; only the count is checked.
  RecordProperty("all_answered_ms", static_cast<int>(took.count()));
  std::printf("%d of %d answered, in %lld ms\n", answered.load(), kCalls,
              static_cast<long long>(took.count()));
}

// Resident memory of a process, in KiB.
long ResidentKiB(pid_t pid) {
  // A status line reads like "VmRSS:   1234 kB": substr(6) drops the label, and stol skips the
  // spaces and stops before " kB". The result is -1 when the file or the line is missing.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// One round of abuse: clients that vanish with their answers unread, a pipelined burst, and calls
// that are wrong in every way the bus lets through.
// `scale` 1 is the full round; a smaller one tries each kind of call a few times. The burst is
// sent while the program is stopped, as if busy, so that it finds all of it waiting.
void Attack(pid_t program, const std::string& address, const std::string& name, const std::string& table,
            const std::string& cell, int scale = 1) {
  // Sends with no reply handler, so whatever the program answers is left unread.
  const auto send = [&](sd_bus* bus, const char* path, const char* iface, const char* member,
                        const char* types, auto... args) {
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_method_call(bus, &m, name.c_str(), path, iface, member) < 0) return;
    if (*types) sd_bus_message_append(m, types, args...);
    sd_bus_send(bus, m, nullptr);
    sd_bus_message_unref(m);
  };
  // `scale` divides every count: at 20 this gives 2 clients of 1 pass each, a burst of 50 pairs
  // and 5 rounds of bad calls.
  for (int c = 0; c < 40 / scale; ++c) {
    BusClient vanishing(address);
    if (!vanishing.bus) continue;
    for (int i = 0; i < 25 / scale; ++i) {
      send(vanishing.bus, table.c_str(), kAccessible, "GetChildren", "");
      send(vanishing.bus, cell.c_str(), "org.freedesktop.DBus.Properties", "GetAll", "s", kAccessible);
    }
    // Each client flushes and then goes at the end of its iteration, leaving the program with
    // answers for a peer that is gone.
    sd_bus_flush(vanishing.bus);
  }
  BusClient burst(address);
  if (!burst.bus) return;
  // SIGSTOP freezes the program, so the whole burst is queued before it reads any of it.
  kill(program, SIGSTOP);
  for (int i = 0; i < 1000 / scale; ++i) {
    send(burst.bus, table.c_str(), kAccessible, "GetChildren", "");
    // i % 40 - 20 runs over rows -20 to 19, and i % 7 - 1 over columns -1 to 5, so negative and
    // out-of-range positions are mixed in.
    send(burst.bus, table.c_str(), kTable, "GetAccessibleAt", "ii", i % 40 - 20, i % 7 - 1);
  }
  for (int i = 0; i < 100 / scale; ++i) {
    send(burst.bus, table.c_str(), kTable, "GetAccessibleAt", "s", "x");
    // The index goes as an unsigned 32-bit value, where the real calls below pass an int.
    send(burst.bus, cell.c_str(), kAccessible, "GetChildAtIndex", "u", 4000000000u);
    send(burst.bus, "/org/a11y/atspi/accessible/999999", kAccessible, "GetRole", "");
    send(burst.bus, cell.c_str(), "org.freedesktop.DBus.Properties", "Set", "ssv", kAccessible, "Name", "s",
         "x");
    send(burst.bus, cell.c_str(), "org.freedesktop.DBus.Properties", "Get", "ss", "no.such.Iface", "Name");
    send(burst.bus, cell.c_str(), "no.such.Iface", "Anything", "ai", 3, 1, 2, 3);
    // Registry signals from someone who is not the registry.
    sd_bus_message* m = nullptr;
    // The signal goes to the program directly, from the burst client rather than from the registry
    // name's owner.
    if (sd_bus_message_new_signal(burst.bus, &m, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                                  "EventListenerRegistered") >= 0 &&
        sd_bus_message_set_destination(m, name.c_str()) >= 0 &&
        sd_bus_message_append(m, "ss", ":1.999", ("Object:StateChanged:x" + std::to_string(i)).c_str()) >= 0)
      sd_bus_send(burst.bus, m, nullptr);
    sd_bus_message_unref(m);
  }
  sd_bus_flush(burst.bus);
  // Gives the daemon time to route the flushed burst before the program runs again.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(program, SIGCONT);
  // The burst's answers are read: a ping behind them comes back only after all of them.
  sd_bus_call_method(burst.bus, name.c_str(), table.c_str(), "org.freedesktop.DBus.Peer", "Ping", nullptr,
                     nullptr, "");
}

// The program runs in a separate process so its resident memory can be read from /proc.
TEST(BridgeUnderAttack, ResidentMemoryStaysWithinTwoMebibytes) {
  testing_support::PrivateBus daemon;
  ASSERT_FALSE(daemon.Address().empty());
  BusClient watcher(daemon.Address());
  ASSERT_TRUE(watcher.bus);
  // The program, alone in a process whose memory is measured; it ends by SIGKILL.
  pid_t child = -1;
  // The program's binary comes from the build; its one argument is the bus address.
  const char* argv[] = {ROWMARK_ATSPI_PROGRAM, daemon.Address().c_str(), nullptr};
  ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  std::vector<std::string> names;
  // Waits up to 500 × 10 ms for exactly one other name on the bus, which is the program's.
  for (int i = 0; i < 500 && (names = watcher.OtherNames()).size() != 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(names.size(), 1u);
  // A blocking GetChildAtIndex that returns the child's path, or an empty string when the call or
  // the read fails.
  const auto child0 = [&](const std::string& path, int index) {
    sd_bus_message* reply = nullptr;
    const char* bus = nullptr;
    const char* found = nullptr;
    std::string out;
    if (sd_bus_call_method(watcher.bus, names[0].c_str(), path.c_str(), kAccessible, "GetChildAtIndex",
                           nullptr, &reply, "i", index) >= 0 &&
        sd_bus_message_read(reply, "(so)", &bus, &found) >= 0)
      out = found;
    sd_bus_message_unref(reply);
    return out;
  };
  // Application, its first child, then that child's first child is the node the attack treats as
  // the table; an empty path carries through to the next call.
  const std::string table = child0(child0(PathOf(platform::a11y::kApplication), 0), 0);
  const std::string cell = child0(table, 30);
  ASSERT_FALSE(cell.empty());
  const long connected = ResidentKiB(child);
  // A light first round so allocations of first use are made before the baseline is read.
  Attack(child, daemon.Address(), names[0], table, cell, 20);  // each path taken once or twice first
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long before = ResidentKiB(child);
  // Per round: 40 × 25 × 2 = 2000 calls from vanishing clients, 1000 × 2 in the burst, 100 × 7 bad
  // ones and a ping, 4701 in all.
  constexpr int kRounds = 10;  // about 45,000 calls
  for (int round = 0; round < kRounds; ++round) Attack(child, daemon.Address(), names[0], table, cell);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long after = ResidentKiB(child);
  int status = 0;
  // Checked before the kill: with WNOHANG, 0 means still running; otherwise `status` tells how it
  // ended during the attack.
  const bool alive = waitpid(child, &status, WNOHANG) == 0;
  kill(child, SIGKILL);
  // SIGKILL ends the process; the wait reaps it.
  if (alive) waitpid(child, nullptr, 0);
  // How it ended, when it did: a signal points at a crash, an exit code at the program giving up.
  EXPECT_TRUE(alive) << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                             : "exited with " + std::to_string(WEXITSTATUS(status)));
  RecordProperty("rss_before_kib", static_cast<int>(before));
  RecordProperty("rss_after_kib", static_cast<int>(after));
  std::printf("resident: %ld KiB connected, %ld KiB before, %ld KiB after %d rounds\n", connected, before,
              after, kRounds);
  EXPECT_GT(before, 0);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator holds freed memory back on purpose: the figure means nothing here,
  // and the attack is still run for what the sanitizer finds.
  (void)after;
#else
  // At most 2048 KiB, 2 MiB, of growth across the ten rounds.
  EXPECT_LE(after - before, 2048);
#endif
}

// A registry that embeds the program, reports no listener yet, and counts what it answered.
int AnswerAsEmptyRegistry(sd_bus_message* m, void* answered, sd_bus_error*) {
  // Only three members count: the counter is raised first and taken back for any other member,
  // which gets no reply from here.
  const std::string member = sd_bus_message_get_member(m) ? sd_bus_message_get_member(m) : "";
  ++*static_cast<int*>(answered);
  if (member == "Embed") return sd_bus_reply_method_return(m, "(so)", "org.a11y.atspi.Registry", "/");
  // An empty array: no listener registered.
  if (member == "GetRegisteredEvents") return sd_bus_reply_method_return(m, "a(ss)", 0);
  if (member == "GetKeystrokeListeners") return sd_bus_reply_method_return(m, "a(souua(iisi)u(bbb))", 0);
  --*static_cast<int*>(answered);
  return 0;
}

TEST(BridgeAndRegistry, RegistrySignalsAreBelievedFromTheRegistryOnly) {
  testing_support::PrivateBus daemon;
  ASSERT_FALSE(daemon.Address().empty());
  BusClient registry(daemon.Address());
  BusClient stranger(daemon.Address());
  ASSERT_TRUE(registry.bus && stranger.bus);
  int answered = 0;
  // The registry takes the name before the program starts, so the program's registration reaches
  // it; the fallback on "/" answers every path.
  ASSERT_GE(sd_bus_request_name(registry.bus, "org.a11y.atspi.Registry", 0), 0);
  ASSERT_GE(sd_bus_add_fallback(registry.bus, nullptr, "/", AnswerAsEmptyRegistry, &answered), 0);
  ProgramOnBus program(daemon.Address());
  ASSERT_TRUE(program.connection);
  const auto serve = [&](auto done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto until = Clock::now() + limit;
    while (!done() && Clock::now() < until) {
      program.Loop().RunOnce(false);
      registry.Process();
      stranger.Process();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  // 3 means Embed, GetRegisteredEvents and GetKeystrokeListeners were each answered.
  ASSERT_TRUE(serve([&] { return answered == 3; }));
  const char* strangerName = nullptr;
  ASSERT_GE(sd_bus_get_unique_name(stranger.bus, &strangerName), 0);
  const char* programName = nullptr;
  const std::vector<std::string> names = registry.OtherNames();
  // The registry sees two other names, the program and the stranger; the one that is not the
  // stranger's is the program's. The pointer stays valid while `names` lives.
  for (const std::string& n : names)
    if (n != strangerName) programName = n.c_str();
  ASSERT_TRUE(programName);
  const auto signal = [&](BusClient& from, const char* path, const char* iface, const char* member,
                          bool keys) {
    sd_bus_message* m = nullptr;
    ASSERT_GE(sd_bus_message_new_signal(from.bus, &m, path, iface, member), 0);
    ASSERT_GE(sd_bus_message_set_destination(m, programName), 0);
    // A keystroke listener record in the layout of GetKeystrokeListeners' reply.
    if (keys)
      ASSERT_GE(sd_bus_message_append(m, "(souua(iisi)u(bbb))", ":1.77", "/l/0", 0u, 3u, 0, 0u, 1, 1, 0), 0);
    else
      ASSERT_GE(sd_bus_message_append(m, "ss", ":1.77", "Object:"), 0);
    ASSERT_GE(sd_bus_send(from.bus, m, nullptr), 0);
    sd_bus_message_unref(m);
  };
  constexpr const char* kRegistry = "org.a11y.atspi.Registry";
  constexpr const char* kController = "/org/a11y/atspi/registry/deviceeventcontroller";
  constexpr const char* kListener = "org.a11y.atspi.DeviceEventListener";
  signal(stranger, "/org/a11y/atspi/registry", kRegistry, "EventListenerRegistered", false);
  signal(stranger, kController, kListener, "KeystrokeListenerRegistered", true);
  // For 300 ms the stranger's signals must set neither flag.
  EXPECT_FALSE(serve([&] { return program.connection->Listening() || program.connection->WantsKeys(); },
                     std::chrono::milliseconds(300)));
  signal(registry, "/org/a11y/atspi/registry", kRegistry, "EventListenerRegistered", false);
  signal(registry, kController, kListener, "KeystrokeListenerRegistered", true);
  // The same signals from the name's owner must set both.
  EXPECT_TRUE(serve([&] { return program.connection->Listening() && program.connection->WantsKeys(); }));
}

// A stand-in registry on its own connection: holds the name, embeds the program, reports the
// listeners it is given, and counts the calls it answered.
struct StandInRegistry {
  explicit StandInRegistry(const std::string& address, std::vector<std::string> listening = {})
      : client(address), listeners(std::move(listening)) {
    // On any failure the bus is closed and nulled; callers check client.bus.
    if (!client.bus || sd_bus_request_name(client.bus, "org.a11y.atspi.Registry", 0) < 0 ||
        sd_bus_add_fallback(client.bus, nullptr, "/", Answer, this) < 0)
      client.bus = sd_bus_close_unref(client.bus);
  }
  static int Answer(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* r = static_cast<StandInRegistry*>(self);
    const std::string member = sd_bus_message_get_member(m) ? sd_bus_message_get_member(m) : "";
    if (member == "Embed") {
      ++r->answered;
      return sd_bus_reply_method_return(m, "(so)", "org.a11y.atspi.Registry", "/");
    }
    if (member == "GetKeystrokeListeners") {
      ++r->answered;
      return sd_bus_reply_method_return(m, "a(souua(iisi)u(bbb))", 0);
    }
    // Calls to other members are left unhandled here.
    if (member != "GetRegisteredEvents") return 0;
    ++r->answered;
    sd_bus_message* reply = nullptr;
    int rc = sd_bus_message_new_method_return(m, &reply);
    if (rc >= 0) rc = sd_bus_message_open_container(reply, 'a', "(ss)");
    // One (ss) entry for each listener, all under the same sender name.
    for (const std::string& event : r->listeners)
      if (rc >= 0) rc = sd_bus_message_append(reply, "(ss)", ":1.77", event.c_str());
    if (rc >= 0) rc = sd_bus_message_close_container(reply);
    if (rc >= 0) rc = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    // 1 marks the call as answered here.
    return rc < 0 ? rc : 1;
  }
  // What a screen reader's registration makes the registry say to every application.
  void Registered(const char* event) {
    // No destination: the signal goes to everyone on the bus, as the registry's would.
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_signal(client.bus, &m, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                                  "EventListenerRegistered") >= 0 &&
        sd_bus_message_append(m, "ss", ":1.77", event) >= 0)
      sd_bus_send(client.bus, m, nullptr);
    sd_bus_message_unref(m);
  }

  BusClient client;
  std::vector<std::string> listeners;
  int answered = 0;  // Embed, GetRegisteredEvents and GetKeystrokeListeners: 3 once registered
};

// Every event signal the program sends, as "Member kind path", in order.
struct EventEar {
  // Every signal under the accessible objects' path namespace.
  explicit EventEar(const std::string& address) : client(address) {
    if (client.bus)
      sd_bus_add_match(client.bus, nullptr, "type='signal',path_namespace='/org/a11y/atspi/accessible'",
                       Heard, this);
  }
  static int Heard(sd_bus_message* m, void* self, sd_bus_error*) {
    const char* kind = "";
    // The first string argument is the kind; Activate's is empty, which gives entries like
    // "Activate  /path" with two spaces.
    sd_bus_message_read(m, "s", &kind);
    static_cast<EventEar*>(self)->heard.push_back(std::string(sd_bus_message_get_member(m)) + " " + kind +
                                                  " " + sd_bus_message_get_path(m));
    return 0;
  }
  // Returns what was heard and clears it, so each step sees only its own signals.
  std::vector<std::string> Take() { return std::exchange(heard, {}); }
  BusClient client;
  std::vector<std::string> heard;
};

template <class Done>
bool Serve(ProgramOnBus& program, std::initializer_list<BusClient*> clients, Done done,
           std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto until = Clock::now() + limit;
  // Turns the program and each live client until `done` or the time limit.
  while (!done() && Clock::now() < until) {
    program.Loop().RunOnce(false);
    for (BusClient* c : clients)
      if (c->bus) c->Process();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // `done` is asked once more, so success that came with the last turn still counts.
  return done();
}

TEST(BridgeAndRegistry, AListenerThatComesLaterHearsTheWindowAndThenTheFocusOnceItCanHearTheWindow) {
  testing_support::PrivateBus daemon;
  ASSERT_FALSE(daemon.Address().empty());
  StandInRegistry registry(daemon.Address());
  EventEar ear(daemon.Address());
  ASSERT_TRUE(registry.client.bus && ear.client.bus);
  ProgramOnBus program(daemon.Address());
  ASSERT_TRUE(program.connection);
  // Runs everything for a fixed 200 ms: the `done` passed never becomes true.
  const auto settle = [&] {
    Serve(
        program, {&registry.client, &ear.client}, [] { return false; }, std::chrono::milliseconds(200));
  };
  ASSERT_TRUE(Serve(program, {&registry.client, &ear.client}, [&] { return registry.answered == 3; }));
  const std::string frame = PathOf(program.Frame());
  const std::string table = PathOf(program.Table());
  const std::string cell = PathOf(program.tree->CellAt(program.Table(), 0, 0));
  settle();
  EXPECT_EQ(ear.Take(), std::vector<std::string>{}) << "nobody listened yet";
  struct Step {
    const char* registered;
    std::vector<std::string> heard;
  };
  // Each step registers one event and lists what is heard next. Focus alone gives nothing; Active
  // brings the frame's state, then the table's and the cell's focus; Window:Activate tells it all
  // again with Activate added; repeats and unrelated kinds bring nothing.
  const Step steps[] = {
      // The focus alone would be read without the window's title: it waits for the window.
      {"Object:StateChanged:Focused", {}},
      {"Object:StateChanged:Active",
       {"StateChanged active " + frame, "StateChanged focused " + table, "StateChanged focused " + cell}},
      {"Window:Activate",
       {"StateChanged active " + frame, "Activate  " + frame, "StateChanged focused " + table,
        "StateChanged focused " + cell}},
      // Nothing newly heard: nothing told again.
      {"Object:StateChanged:Focused", {}},
      {"Object:StateChanged:Selected", {}},
  };
  // Each step's signals are taken apart from the others and compared in order.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.registered);
    registry.Registered(step.registered);
    settle();
    EXPECT_EQ(ear.Take(), step.heard);
  }
}

TEST(BridgeAndRegistry, ARegistryThatTakesTheNameAfterTheLastWentIsToldOfTheProgramAndItsListenersBelieved) {
  testing_support::PrivateBus daemon;
  ASSERT_FALSE(daemon.Address().empty());
  // Held by pointer so the registry can end partway through.
  auto first = std::make_unique<StandInRegistry>(daemon.Address());
  EventEar ear(daemon.Address());
  ASSERT_TRUE(first->client.bus && ear.client.bus);
  ProgramOnBus program(daemon.Address());
  ASSERT_TRUE(program.connection);
  ASSERT_TRUE(Serve(program, {&first->client, &ear.client}, [&] { return first->answered == 3; }));
  // The first registry reported no listener.
  EXPECT_FALSE(program.connection->Listening());
  first.reset();  // the registry ends: its name goes with it
  // Gives the program 200 ms to see the name go, with no registry served.
  Serve(
      program, {&ear.client}, [] { return false; }, std::chrono::milliseconds(200));
  // The second registry reports two listener prefixes at once.
  StandInRegistry second(daemon.Address(), {"Object:StateChanged:", "Window:"});
  ASSERT_TRUE(second.client.bus);
  // Three answers mean the program registered again with the new owner of the name.
  ASSERT_TRUE(Serve(program, {&second.client, &ear.client}, [&] { return second.answered == 3; }));
  ASSERT_TRUE(Serve(program, {&second.client, &ear.client}, [&] { return program.connection->Listening(); }));
  // Embedded again, it tells what a screen reader needs of the window already shown.
  ASSERT_TRUE(Serve(program, {&second.client, &ear.client}, [&] { return ear.heard.size() >= 2; }));
  // The window's state first, then its Activate.
  EXPECT_EQ(ear.heard[0], "StateChanged active " + PathOf(program.Frame()));
  EXPECT_EQ(ear.heard[1], "Activate  " + PathOf(program.Frame()));
  // The new registry's signals are believed.
  second.Registered("Object:StateChanged:Focused");
  Serve(
      program, {&second.client, &ear.client}, [] { return false; }, std::chrono::milliseconds(200));
  // A signal from the new owner of the name is taken, and the program still listens.
  EXPECT_TRUE(program.connection->Listening());
}

}  // namespace
