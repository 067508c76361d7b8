#include "service/guard_policy.h"

#include <algorithm>

namespace vk {

bool sessionGetsHosts(const SessionFacts& session) {
  if (session.id == kServicesSession || !session.hasUser) return false;
  switch (session.state) {
    case SessionState::Active:
    case SessionState::Connected:
    case SessionState::ConnectQuery:
    case SessionState::Shadow:
    case SessionState::Disconnected:
    case SessionState::Idle:
      return true;
    default:
      return false;
  }
}

std::vector<std::uint32_t> sessionsToGuard(const std::vector<SessionFacts>& sessions,
                                           std::uint32_t consoleSession, bool consoleHasUser) {
  std::vector<std::uint32_t> ids;
  for (const SessionFacts& session : sessions) {
    if (sessionGetsHosts(session)) ids.push_back(session.id);
  }
  if (consoleSession != 0xFFFFFFFFu && consoleSession != kServicesSession && consoleHasUser) {
    ids.push_back(consoleSession);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

SessionReaction reactionTo(std::uint32_t change) {
  switch (static_cast<SessionChange>(change)) {
    case SessionChange::Logon:
      return SessionReaction::StartHosts;
    case SessionChange::Logoff:
      return SessionReaction::EndHosts;
    case SessionChange::Lock:
    case SessionChange::Unlock:
    case SessionChange::RemoteControl:
      return SessionReaction::Nothing;
    default:
      return SessionReaction::Recheck;
  }
}

GuardedHost::Action GuardedHost::next(std::uint64_t nowMs) const {
  switch (state_) {
    case State::Down:
      return Action::Start;
    case State::Pausing:
      return nowMs >= pauseUntilMs_ ? Action::Start : Action::None;
    case State::Running:
      if (nowMs - lastAnswerMs_ >= timing_.hungAfterMs) return Action::Terminate;
      if (nowMs - lastPingMs_ >= timing_.pingEveryMs) return Action::Ping;
      return Action::None;
    case State::Stopped:
    case State::Retired:
      break;
  }
  return Action::None;
}

std::uint32_t GuardedHost::msUntilNext(std::uint64_t nowMs) const {
  const auto left = [nowMs](std::uint64_t at) -> std::uint32_t {
    return at > nowMs ? static_cast<std::uint32_t>(std::min<std::uint64_t>(at - nowMs, 0xFFFFFFFEu)) : 0;
  };
  switch (state_) {
    case State::Down:
      return 0;
    case State::Pausing:
      return left(pauseUntilMs_);
    case State::Running:
      return std::min(left(lastAnswerMs_ + timing_.hungAfterMs), left(lastPingMs_ + timing_.pingEveryMs));
    case State::Stopped:
    case State::Retired:
      break;
  }
  return 0xFFFFFFFEu;
}

void GuardedHost::started(std::uint64_t nowMs) {
  if (state_ == State::Retired) return;
  state_ = State::Running;
  startedMs_ = nowMs;
  // Coming up is an answer; the first ping follows at once.
  lastAnswerMs_ = nowMs;
  lastPingMs_ = nowMs - std::min<std::uint64_t>(nowMs, timing_.pingEveryMs);
}

void GuardedHost::startFailed(std::uint64_t nowMs) {
  if (state_ == State::Retired) return;
  state_ = State::Pausing;
  pauseUntilMs_ = nowMs + pacer_.afterFailure();
}

void GuardedHost::ended(std::uint64_t nowMs) {
  if (state_ == State::Retired) return;
  if (state_ == State::Running && nowMs - startedMs_ >= timing_.stableAfterMs) {
    // It had stayed up: a host someone ended is back at once.
    pacer_.afterSuccess();
    state_ = State::Down;
    return;
  }
  startFailed(nowMs);
}

void GuardedHost::endedByStop() {
  if (state_ == State::Retired) return;
  pacer_.afterSuccess();
  state_ = State::Stopped;
}

void GuardedHost::resume() {
  if (state_ == State::Stopped) state_ = State::Down;
}

void GuardedHost::revive() {
  if (state_ != State::Retired) return;
  state_ = State::Down;
  pacer_.afterSuccess();
}

}  // namespace vk
