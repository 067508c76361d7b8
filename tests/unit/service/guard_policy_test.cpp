// The guard service's decisions: which sessions get hosts, what a session
// change does, and how one host is kept (back at once when it ends, ended
// when it stops answering, paused with growing pauses when it cannot stay up,
// never again after its user logged off).
#include "service/guard_policy.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vk {
namespace {

// The allow entries of an SDDL list: trustee -> the two-letter rights (or
// the hexadecimal mask) it is granted.
std::map<std::string, std::string> allowEntries(const std::string& sddl) {
  std::map<std::string, std::string> entries;
  std::size_t at = 0;
  while ((at = sddl.find('(', at)) != std::string::npos) {
    const std::size_t end = sddl.find(')', at);
    std::vector<std::string> fields;
    std::size_t from = at + 1;
    for (;;) {
      const std::size_t semi = sddl.find(';', from);
      if (semi == std::string::npos || semi > end) {
        fields.push_back(sddl.substr(from, end - from));
        break;
      }
      fields.push_back(sddl.substr(from, semi - from));
      from = semi + 1;
    }
    EXPECT_EQ(6u, fields.size()) << sddl.substr(at, end - at + 1);
    EXPECT_EQ("A", fields[0]) << "allow entries only";
    if (fields.size() == 6) entries[fields[5]] += fields[2];
    at = end;
  }
  return entries;
}

bool grants(const std::string& rights, const char* right) {
  for (std::size_t i = 0; i + 1 < rights.size(); i += 2) {
    if (rights.compare(i, 2, right) == 0) return true;
  }
  return false;
}

TEST(GuardServiceSecurityTest, OnlySystemAndAdministratorsMayStopPauseOrReconfigure) {
  const auto entries = allowEntries(kGuardServiceSddl);
  ASSERT_EQ(0u, std::string(kGuardServiceSddl).find("D:")) << "a DACL";
  for (const char* owner : {"SY", "BA"}) {
    ASSERT_TRUE(entries.count(owner)) << owner;
    for (const char* right : {"WP", "DT", "DC", "RP", "SD", "WD", "WO", "LC"}) {
      EXPECT_TRUE(grants(entries.at(owner), right)) << owner << " " << right;
    }
  }
  // Everyone else may look (a manager asks whether it runs), nothing more.
  ASSERT_TRUE(entries.count("AU"));
  EXPECT_TRUE(grants(entries.at("AU"), "LC"));
  for (const auto& entry : entries) {
    if (entry.first == "SY" || entry.first == "BA") continue;
    for (const char* right : {"WP", "DT", "DC", "SD", "WD", "WO", "GA", "GW"}) {
      EXPECT_FALSE(grants(entry.second, right)) << entry.first << " may " << right;
    }
  }
}

TEST(GuardServiceSecurityTest, AnyoneMayAskForProtectionBackButDoNothingElseWithIt) {
  const auto entries = allowEntries(kGuardResumeSddl);
  ASSERT_TRUE(entries.count("AU"));
  // SYNCHRONIZE | EVENT_MODIFY_STATE: set it, not change its security.
  EXPECT_EQ("0x00100002", entries.at("AU"));
  EXPECT_EQ(3u, entries.size());
}

struct SessionCase {
  SessionFacts facts;
  bool getsHosts;
};

class SessionGetsHostsTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionGetsHostsTest, OnlyUserSessionsOutsideSessionZero) {
  const SessionCase& c = GetParam();
  EXPECT_EQ(c.getsHosts, sessionGetsHosts(c.facts))
      << "session " << c.facts.id << " state " << static_cast<int>(c.facts.state) << " user "
      << c.facts.hasUser;
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, SessionGetsHostsTest,
    ::testing::Values(SessionCase{{1, SessionState::Active, true}, true},
                      // Switched away from (fast user switching): its programs still run.
                      SessionCase{{2, SessionState::Disconnected, true}, true},
                      SessionCase{{3, SessionState::Connected, true}, true},
                      // The logon screen of a new connection: nobody logged on yet.
                      SessionCase{{4, SessionState::Connected, false}, false},
                      SessionCase{{0, SessionState::Active, true}, false},
                      SessionCase{{65536, SessionState::Listen, false}, false},
                      SessionCase{{5, SessionState::Listen, true}, false},
                      SessionCase{{6, SessionState::Down, true}, false},
                      SessionCase{{7, SessionState::Reset, true}, false},
                      SessionCase{{8, SessionState::Init, true}, false}));

TEST(SessionsToGuardTest, EnumeratedAndConsoleSessionsEachOnceInOrder) {
  const std::vector<SessionFacts> sessions = {{3, SessionState::Disconnected, true},
                                              {0, SessionState::Disconnected, false},
                                              {1, SessionState::Active, true},
                                              {65536, SessionState::Listen, false},
                                              {2, SessionState::Connected, false}};
  EXPECT_EQ((std::vector<std::uint32_t>{1, 3}), sessionsToGuard(sessions, 1, true));
  // A console the enumeration did not list (a system that lists none).
  EXPECT_EQ((std::vector<std::uint32_t>{1}), sessionsToGuard({}, 1, true));
  // A console with nobody logged on, no console at all, or session 0.
  EXPECT_EQ((std::vector<std::uint32_t>{1, 3}), sessionsToGuard(sessions, 2, false));
  EXPECT_TRUE(sessionsToGuard({}, 0xFFFFFFFFu, true).empty());
  EXPECT_TRUE(sessionsToGuard({}, 0, true).empty());
}

TEST(SessionChangeTest, LogonStartsLogoffEndsConnectsLookAgain) {
  const struct {
    std::uint32_t change;
    SessionReaction reaction;
  } cases[] = {
      {5, SessionReaction::StartHosts},  {6, SessionReaction::EndHosts},
      {1, SessionReaction::Recheck},     {2, SessionReaction::Recheck},
      {3, SessionReaction::Recheck},     {4, SessionReaction::Recheck},
      {7, SessionReaction::Nothing},     {8, SessionReaction::Nothing},
      {9, SessionReaction::Nothing},     {0, SessionReaction::Recheck},
      {42, SessionReaction::Recheck},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.reaction, reactionTo(c.change)) << "change " << c.change;
  }
}

using Action = GuardedHost::Action;
using State = GuardedHost::State;

TEST(GuardedHostTest, StartedAtOnceThenPingedAndKeptWhileItAnswers) {
  GuardedHost host;
  EXPECT_EQ(Action::Start, host.next(1000));
  EXPECT_EQ(0u, host.msUntilNext(1000));
  host.started(1200);
  EXPECT_EQ(Action::Ping, host.next(1200));
  host.pinged(1200);
  EXPECT_EQ(Action::None, host.next(1300));
  EXPECT_EQ(400u, host.msUntilNext(1300));
  // Answering every ping keeps it running for as long as it goes on.
  for (std::uint64_t t = 1700; t < 20000; t += 500) {
    EXPECT_EQ(Action::Ping, host.next(t)) << t;
    host.pinged(t);
    host.answered(t + 10);
  }
  EXPECT_EQ(State::Running, host.state());
}

TEST(GuardedHostTest, OneThatStopsAnsweringIsEndedAfterTheHungTime) {
  GuardTiming timing;
  GuardedHost host(timing);
  host.started(10000);
  host.answered(11000);
  std::uint64_t t = 11000;
  for (; t < 11000 + timing.hungAfterMs; t += timing.pingEveryMs) {
    ASSERT_NE(Action::Terminate, host.next(t)) << t;
    if (host.next(t) == Action::Ping) host.pinged(t);
  }
  EXPECT_EQ(Action::Terminate, host.next(11000 + timing.hungAfterMs));
  EXPECT_LE(host.msUntilNext(11000 + timing.hungAfterMs - 1), 1u);
  // Ended after having stayed up: started again at once, no pause.
  host.ended(11000 + timing.hungAfterMs + 50);
  EXPECT_EQ(Action::Start, host.next(11000 + timing.hungAfterMs + 50));
}

TEST(GuardedHostTest, OneThatIsEndedIsBackAtOnceEveryTime) {
  GuardedHost host;
  std::uint64_t t = 0;
  for (int i = 0; i < 5; ++i) {
    host.started(t);
    t += 3000;  // stayed up past the stable time
    host.ended(t);
    EXPECT_EQ(Action::Start, host.next(t)) << i;
    EXPECT_EQ(0u, host.failures());
  }
}

TEST(GuardedHostTest, OneThatCannotStayUpWaitsGrowingPauses) {
  GuardedHost host;
  std::uint64_t t = 5000;
  std::uint32_t lastPause = 0;
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(Action::Start, host.next(t)) << i;
    if (i % 2 == 0) {
      host.startFailed(t);
    } else {
      host.started(t);
      host.ended(t + 100);  // up, then gone at once
      t += 100;
    }
    const std::uint32_t pause = host.msUntilNext(t);
    EXPECT_GE(pause, lastPause) << i;
    EXPECT_LE(pause, RestartPacer::kLongestPauseMs);
    EXPECT_EQ(Action::None, host.next(t + pause - 1)) << i;
    lastPause = pause;
    t += pause;
  }
  EXPECT_EQ(RestartPacer::kLongestPauseMs, lastPause);
  // Once it stays up, the next end brings it back at once again.
  host.started(t);
  host.ended(t + 10000);
  EXPECT_EQ(Action::Start, host.next(t + 10000));
}

TEST(GuardedHostTest, OneEndedByItsSessionsStopStaysDownUntilResumed) {
  GuardedHost host;
  host.startFailed(0);  // a failure before: resuming starts the count anew
  host.started(300);
  host.endedByStop();
  EXPECT_EQ(State::Stopped, host.state());
  EXPECT_EQ(Action::None, host.next(1000000));
  host.resume();
  EXPECT_EQ(Action::Start, host.next(1000000));
  EXPECT_EQ(0u, host.failures());
  // resume() wakes only a stopped host: not a retired one, nor one pausing.
  host.startFailed(1000000);
  host.resume();
  EXPECT_EQ(Action::None, host.next(1000001));
  host.retire();
  host.endedByStop();
  host.resume();
  EXPECT_EQ(State::Retired, host.state());
}

TEST(GuardedHostTest, RetiredAtLogoffStaysDownUntilRevived) {
  GuardedHost host;
  host.started(0);
  host.retire();
  host.ended(100);
  host.startFailed(200);
  host.started(300);
  EXPECT_EQ(State::Retired, host.state());
  EXPECT_EQ(Action::None, host.next(100000));
  host.revive();
  EXPECT_EQ(Action::Start, host.next(100000));
}

}  // namespace
}  // namespace vk
