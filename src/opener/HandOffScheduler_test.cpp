/*
 * Drives HandOffScheduler through table-driven scenarios. Each Scenario is a list of timed Steps
 * that one parameterised test replays against a fresh scheduler, checking five things: the
 * admission offer returns, the address and program nextStart hands out, the verdicts of
 * startFailed and ended, and which launches passGraceDeadlines counts as started. While replaying,
 * the test maps each address to its LaunchId so that later Ends and Deadline steps can name a
 * launch by address, and it remembers the last id handed out for NoStart and Runs steps. Builder
 * helpers assemble the tables, and two plain tests check nextDeadline ordering and the lastOfList
 * flag.
 */
#include "opener/HandOffScheduler.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace lockvale::opener {
namespace {

using namespace std::chrono_literals;
using A = HandOffAdmission;
using V = LaunchVerdict;
using TimePoint = HandOffScheduler::TimePoint;

// The zero time point. Each step's `at` offset is added to it, so every time in the tables reads
// as milliseconds since the start.
const TimePoint kStart{};

// Two launchers for every address, so that "the next one is tried" shows.
std::vector<Launcher> twoLaunchers(const std::string& address) {
  // The address is the last argument of both launchers, which the Start step checks through
  // arguments.back(); xdg-open comes first, so it is the program a first start expects.
  return {Launcher{"xdg-open", {address}}, Launcher{"gio", {"open", address}}};
}

// One step of a scenario, at a time after the start.
struct Step {
  // Stop calls scheduler.stop() and checks nothing, so it uses no other field of the step.
  enum Kind {
    Offer,     // offer `address`; expect `admission`
    Start,     // what is to start now: `address` with `program` ("" = nothing)
    NoStart,   // the launcher last given could not start; expect `verdict`
    Runs,      // the launcher last given has started
    Ends,      // the launcher running for `address` ended (`ok`); expect `verdict`
    Deadline,  // the launches counted as started now: `counted`
    Stop,
  } kind = Offer;
  // Offset from kStart. NoStart and Stop leave it at zero, because startFailed and stop take no
  // time point.
  std::chrono::milliseconds at{};
  std::string address;
  bool gesture = false;
  // The defaults Queued, Unknown and ok=true hold for every field a builder does not set.
  A admission = A::Queued;
  // An empty program together with an empty address means nextStart is expected to return nothing.
  std::string program;
  V verdict = V::Unknown;
  bool ok = true;
  // Listed in the order of the ids that passGraceDeadlines returns; each id is turned back into
  // the addresses whose latest launch it is.
  std::vector<std::string> counted;
};

// The common part of every builder: it sets only kind, time and address.
Step stepOf(Step::Kind kind, std::chrono::milliseconds at = {}, std::string address = "") {
  Step made;
  made.kind = kind;
  made.at = at;
  made.address = std::move(address);
  return made;
}
Step offer(std::chrono::milliseconds at, std::string address, bool gesture, A expected) {
  Step made = stepOf(Step::Offer, at, std::move(address));
  made.gesture = gesture;
  made.admission = expected;
  return made;
}
Step page(std::chrono::milliseconds at, std::string address, A expected) {
  return offer(at, std::move(address), false, expected);
}
Step click(std::chrono::milliseconds at, std::string address, A expected) {
  return offer(at, std::move(address), true, expected);
}
// The default is "xdg-open" because it is the first launcher twoLaunchers gives, so a fresh
// hand-off always starts with it.
Step starts(std::chrono::milliseconds at, std::string address, std::string program = "xdg-open") {
  Step made = stepOf(Step::Start, at, std::move(address));
  made.program = std::move(program);
  return made;
}
// Both address and program are empty, so the Start step expects nextStart to return no start at
// all.
Step nothingStarts(std::chrono::milliseconds at) { return starts(at, "", ""); }
// Carries no time: startFailed takes none, and the step acts on the launch that was handed out
// last.
Step cannotStart(V expected) {
  Step made = stepOf(Step::NoStart);
  made.verdict = expected;
  return made;
}
// No address is needed, because the Runs step reports the start of the launch that was handed out
// last.
Step runs(std::chrono::milliseconds at) { return stepOf(Step::Runs, at); }
Step ends(std::chrono::milliseconds at, std::string address, bool ok, V expected) {
  Step made = stepOf(Step::Ends, at, std::move(address));
  made.ok = ok;
  made.verdict = expected;
  return made;
}
Step deadline(std::chrono::milliseconds at, std::vector<std::string> counted) {
  Step made = stepOf(Step::Deadline, at);
  made.counted = std::move(counted);
  return made;
}
Step stop() { return stepOf(Step::Stop); }

// Starts `address` at `at` and lets its launcher end at once with status 0.
std::vector<Step> quickLaunch(std::chrono::milliseconds at, const std::string& address) {
  // The end comes 1 ms after the start, far inside the grace period, so the verdict is Succeeded
  // rather than SucceededLater.
  return {starts(at, address), runs(at), ends(at + 1ms, address, true, V::Succeeded)};
}

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// Lets GoogleTest print a scenario by its name in failure messages instead of dumping its bytes.
void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

// Concatenates the step lists in order, so a shared prefix such as flood or hanging is followed by
// the scenario's own steps.
Scenario joined(const char* name, std::vector<std::vector<Step>> parts) {
  Scenario scenario{name, {}};
  for (const std::vector<Step>& part : parts) scenario.steps.insert(scenario.steps.end(), part.begin(), part.end());
  return scenario;
}

// `count` hand-offs 10 ms apart, each launched and ended at once.
std::vector<Step> flood(int count, bool gesture) {
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) {
    const std::string address = "https://e.test/" + std::to_string(i);
    const std::chrono::milliseconds at(i * 10);
    steps.push_back(gesture ? click(at, address, A::Queued) : page(at, address, A::Queued));
    for (const Step& step : quickLaunch(at, address)) steps.push_back(step);
  }
  return steps;
}

// A launcher that keeps running (a browser in the foreground) for each address.
std::vector<Step> hanging(std::chrono::milliseconds at, std::vector<std::string> addresses) {
  std::vector<Step> steps;
  for (const std::string& address : addresses) {
    // No Ends step follows, so each launch stays running and holds its place until a later step
    // ends it or its grace deadline passes.
    steps.push_back(click(at, address, A::Queued));
    steps.push_back(starts(at, address));
    steps.push_back(runs(at));
  }
  return steps;
}

class HandOffSchedulerTable : public ::testing::TestWithParam<Scenario> {};

TEST_P(HandOffSchedulerTable, DecidesAsTheRulesSay) {
  // twoLaunchers serves as the list builder, so every hand-off here has exactly two launchers to
  // walk through.
  HandOffScheduler scheduler(twoLaunchers);
  // Holds the latest LaunchId for each address; starting the same address again overwrites the
  // entry.
  std::map<std::string, LaunchId> launchOf;
  // The id from the most recent Start; Runs and NoStart act on it, so those steps must come after
  // the Start they refer to.
  LaunchId lastGiven = 0;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    // The trace names the step index and its address, so a failure points at the row in the table.
    SCOPED_TRACE("step " + std::to_string(index++) + " " + step.address);
    const TimePoint now = kStart + step.at;
    switch (step.kind) {
      case Step::Offer: EXPECT_EQ(scheduler.offer({step.address, step.gesture}, now), step.admission); break;
      case Step::Start: {
        // As the hand-off thread does: deadlines first, then what to start.
        (void)scheduler.passGraceDeadlines(now);
        // Passing deadlines first lets a launcher that is past its grace period give up its place
        // before the next start is chosen; the with_every_place_taken scenario depends on this at
        // 1500 ms.
        std::optional<LauncherStart> start = scheduler.nextStart(now);
        EXPECT_EQ(start ? start->address : "", step.address);
        EXPECT_EQ(start ? start->launcher.program : "", step.program);
        if (start) {
          // Confirms the launcher was built for this very address, not for some other hand-off.
          EXPECT_EQ(start->launcher.arguments.back(), start->address);
          launchOf[start->address] = start->launch;
          lastGiven = start->launch;
        }
        break;
      }
      case Step::NoStart: EXPECT_EQ(scheduler.startFailed(lastGiven), step.verdict); break;
      case Step::Runs: scheduler.started(lastGiven, now); break;
      // launchOf.at throws if the address never started, so a badly written row fails the test
      // instead of judging the wrong launch.
      case Step::Ends: EXPECT_EQ(scheduler.ended(launchOf.at(step.address), step.ok, now), step.verdict); break;
      case Step::Deadline: {
        std::vector<std::string> counted;
        // The returned ids are mapped back to addresses by scanning launchOf, since the table
        // names launches by address.
        for (LaunchId id : scheduler.passGraceDeadlines(now)) {
          for (const auto& [address, launch] : launchOf) {
            if (launch == id) counted.push_back(address);
          }
        }
        EXPECT_EQ(counted, step.counted);
        break;
      }
      case Step::Stop: scheduler.stop(); break;
    }
  }
}

// A shared address for the scenarios that need only one; suffixes such as "b" or "slow" make
// distinct ones from it.
const std::string kA = "https://a.test/";

// Admission rules as the tables expect them. A repeated address is a Duplicate while it waits, and
// for 2 s after its hand-off (start at 100 ms, still Duplicate at 2099 ms, Queued at 2100 ms).
// Page hand-offs are limited to five in 10 s and clicks to six, each limit counted on its own.
// Pages take at most three places. In the busy scenario, pages 4 and 5 are Busy and not counted,
// so 1, 2, 3, 6 and 7 make five and page 8 is RateLimited.
INSTANTIATE_TEST_SUITE_P(
    Admission, HandOffSchedulerTable,
    ::testing::Values(
        Scenario{"duplicate_while_waiting_is_dropped",
                 {page(0ms, kA, A::Queued), page(5000ms, kA, A::Duplicate), click(5000ms, kA, A::Duplicate),
                  starts(5001ms, kA), runs(5001ms), nothingStarts(5002ms)}},
        Scenario{"duplicate_within_two_seconds_of_hand_off_is_dropped",
                 {page(0ms, kA, A::Queued), starts(100ms, kA), runs(100ms), ends(150ms, kA, true, V::Succeeded),
                  page(2099ms, kA, A::Duplicate), page(2100ms, kA, A::Queued)}},
        Scenario{"different_addresses_are_not_duplicates",
                 {page(0ms, kA, A::Queued), page(0ms, kA + "x", A::Queued), page(0ms, "mailto:a@a.test", A::Queued)}},
        // Five without a gesture in ten seconds, even when each ended at once;
        // the sixth waits until the first is ten seconds old.
        joined("sixth_page_hand_off_in_ten_seconds_is_dropped", {flood(5, false),
                                                                 {page(100ms, "https://e.test/late", A::RateLimited),
                                                                  page(9999ms, "https://e.test/late", A::RateLimited),
                                                                  page(10000ms, "https://e.test/late", A::Queued)}}),
        // Six links clicked in quick succession all go; a seventh within ten
        // seconds of the first does not, whether or not a launcher is free.
        joined("six_clicks_in_a_row_all_go", {flood(6, true),
                                              {click(100ms, "https://e.test/7", A::GesturesRateLimited),
                                               click(9999ms, "https://e.test/7", A::GesturesRateLimited),
                                               click(10000ms, "https://e.test/7", A::Queued)}}),
        // The two limits are kept apart: a page that used up its own does not
        // take the user's, and the other way round.
        joined("clicks_and_page_hand_offs_have_limits_of_their_own",
               {flood(6, true),
                {click(100ms, "https://e.test/click", A::GesturesRateLimited),
                 page(100ms, "https://e.test/page", A::Queued)}}),
        // A refused click is not counted: the wait never grows.
        joined("refused_clicks_do_not_lengthen_the_wait", {flood(6, true),
                                                           {click(5000ms, "https://e.test/a", A::GesturesRateLimited),
                                                            click(10000ms, "https://e.test/b", A::Queued)}}),
        joined("clicks_pass_after_the_page_used_up_its_limit",
               {flood(5, false),
                {page(200ms, "https://e.test/page", A::RateLimited), click(200ms, "https://e.test/click", A::Queued),
                 starts(201ms, "https://e.test/click")}}),
        Scenario{"page_hand_offs_take_at_most_every_place",
                 {page(0ms, "https://e.test/1", A::Queued), page(0ms, "https://e.test/2", A::Queued),
                  page(0ms, "https://e.test/3", A::Queued), page(0ms, "https://e.test/4", A::Busy),
                  // Clicks are never dropped for want of a place: they wait.
                  click(0ms, "https://e.test/c1", A::Queued), click(0ms, "https://e.test/c2", A::Queued)}},
        Scenario{"clicks_start_before_page_hand_offs",
                 {page(0ms, "https://e.test/p1", A::Queued), page(0ms, "https://e.test/p2", A::Queued),
                  click(1ms, "https://e.test/c1", A::Queued), click(2ms, "https://e.test/c2", A::Queued),
                  starts(3ms, "https://e.test/c1"), runs(3ms), starts(3ms, "https://e.test/c2"), runs(3ms),
                  starts(3ms, "https://e.test/p1"), runs(3ms), nothingStarts(3ms),
                  ends(4ms, "https://e.test/c1", true, V::Succeeded), starts(5ms, "https://e.test/p2")}},
        // A hand-off dropped for want of a place does not use up the limit.
        Scenario{"busy_refusals_do_not_count_against_the_limit",
                 {page(0ms, "https://e.test/1", A::Queued), page(0ms, "https://e.test/2", A::Queued),
                  page(0ms, "https://e.test/3", A::Queued), page(0ms, "https://e.test/4", A::Busy),
                  page(0ms, "https://e.test/5", A::Busy), starts(1ms, "https://e.test/1"), runs(1ms),
                  ends(2ms, "https://e.test/1", true, V::Succeeded), page(3ms, "https://e.test/6", A::Queued),
                  starts(4ms, "https://e.test/2"), runs(4ms), ends(5ms, "https://e.test/2", true, V::Succeeded),
                  page(6ms, "https://e.test/7", A::Queued), starts(7ms, "https://e.test/3"), runs(7ms),
                  ends(8ms, "https://e.test/3", true, V::Succeeded), page(9ms, "https://e.test/8", A::RateLimited)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Launcher rules as the tables expect them, with a grace period of 1500 ms (not counted at 1499
// ms, counted at 1500 ms). A launch started at 300 ms that ends at 1799 ms is still inside it, so
// the verdict is Failed rather than FailedLater. With three places held, a click waits until the
// first of them passes its deadline. After stop, new offers are Stopped, but the launchers already
// running are still judged.
INSTANTIATE_TEST_SUITE_P(
    Launchers, HandOffSchedulerTable,
    ::testing::Values(Scenario{"a_launcher_that_ends_at_once_is_judged_by_its_status",
                               {click(0ms, kA, A::Queued), starts(0ms, kA), runs(0ms),
                                ends(200ms, kA, true, V::Succeeded), click(250ms, kA + "b", A::Queued),
                                starts(300ms, kA + "b"), runs(300ms), ends(1799ms, kA + "b", false, V::Failed),
                                // Once one has started, later launchers of the list are not tried.
                                nothingStarts(1800ms)}},
                      Scenario{
                          "a_launcher_that_cannot_start_makes_way_for_the_next",
                          {click(0ms, kA, A::Queued), starts(0ms, kA, "xdg-open"), cannotStart(V::TryNext),
                           starts(0ms, kA, "gio"), runs(0ms), ends(10ms, kA, true, V::Succeeded), nothingStarts(20ms)}},
                      Scenario{"when_no_launcher_starts_the_hand_off_fails",
                               {click(0ms, kA, A::Queued), starts(0ms, kA, "xdg-open"), cannotStart(V::TryNext),
                                starts(0ms, kA, "gio"), cannotStart(V::NoneStarted), nothingStarts(0ms),
                                // Its place is free again: a page hand-off is not busy.
                                page(1ms, "https://e.test/p", A::Queued)}},
                      // The slow launcher of the first link does not hold back the second.
                      Scenario{"a_second_link_starts_while_the_first_launcher_runs",
                               {click(0ms, kA + "slow", A::Queued), starts(0ms, kA + "slow"), runs(0ms),
                                click(500ms, kA + "next", A::Queued), starts(500ms, kA + "next"), runs(500ms)}},
                      joined("still_running_after_the_grace_period_counts_as_started",
                             {hanging(0ms, {kA + "1"}),
                              {deadline(1499ms, {}), deadline(1500ms, {kA + "1"}),
                               // Waited for in the background; its late failure is still told.
                               ends(60000ms, kA + "1", false, V::FailedLater)}}),
                      joined("with_every_place_taken_a_click_waits_one_grace_period",
                             {hanging(0ms, {kA + "1"}),
                              hanging(100ms, {kA + "2"}),
                              hanging(200ms, {kA + "3"}),
                              {click(300ms, kA + "4", A::Queued), page(300ms, kA + "page", A::Busy),
                               nothingStarts(300ms), nothingStarts(1499ms), starts(1500ms, kA + "4"), runs(1500ms),
                               ends(1600ms, kA + "1", true, V::SucceededLater)}}),
                      joined("an_end_past_the_deadline_is_late_even_before_it_was_counted",
                             {hanging(0ms, {kA}), {ends(1500ms, kA, true, V::SucceededLater)}}),
                      joined("stop_drops_what_waits_and_what_is_still_to_be_tried",
                             {hanging(0ms, {kA + "1", kA + "2", kA + "3"}),
                              {click(10ms, kA + "4", A::Queued), stop(), click(20ms, kA + "5", A::Stopped),
                               page(20ms, kA + "6", A::Stopped), nothingStarts(2000ms),
                               // The launchers already running are still reaped and judged.
                               ends(2100ms, kA + "2", false, V::FailedLater)}}),
                      Scenario{"stop_ends_a_walk_through_the_list",
                               {click(0ms, kA, A::Queued), starts(0ms, kA, "xdg-open"), stop(),
                                cannotStart(V::NoneStarted), nothingStarts(1ms)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Launches start at 300 ms and then at 100 ms, yet the earlier start sets the deadline. Once that
// deadline passes, the 300 ms launch gives the next one, and with nothing running the answer is
// nullopt.
TEST(HandOffScheduler, TheNextDeadlineIsTheEarliestOfTheRunningLaunchers) {
  HandOffScheduler scheduler(twoLaunchers);
  EXPECT_EQ(scheduler.nextDeadline(), std::nullopt);
  for (const auto& [address, at] : {std::pair{"https://e.test/1", 300ms}, std::pair{"https://e.test/2", 100ms}}) {
    ASSERT_EQ(scheduler.offer({address, true}, kStart), A::Queued);
    std::optional<LauncherStart> start = scheduler.nextStart(kStart + at);
    ASSERT_TRUE(start);
    scheduler.started(start->launch, kStart + at);
  }
  EXPECT_EQ(scheduler.nextDeadline(), kStart + 100ms + HandOffScheduler::kGracePeriod);
  (void)scheduler.passGraceDeadlines(kStart + 100ms + HandOffScheduler::kGracePeriod);
  EXPECT_EQ(scheduler.nextDeadline(), kStart + 300ms + HandOffScheduler::kGracePeriod);
}

// After the first launcher cannot start, the second is handed out under the same launch id, marked
// lastOfList because twoLaunchers gives only two.
TEST(HandOffScheduler, TheLastLauncherOfTheListIsMarked) {
  HandOffScheduler scheduler(twoLaunchers);
  ASSERT_EQ(scheduler.offer({kA, true}, kStart), A::Queued);
  std::optional<LauncherStart> first = scheduler.nextStart(kStart);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->lastOfList);
  ASSERT_EQ(scheduler.startFailed(first->launch), V::TryNext);
  std::optional<LauncherStart> second = scheduler.nextStart(kStart);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->lastOfList);
  EXPECT_EQ(second->launch, first->launch);
}

}  // namespace
}  // namespace lockvale::opener
