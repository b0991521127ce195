#pragma once
// How often show requests are carried out. Any process of the user may send
// "show" as fast as it can connect; showing the window each time would keep
// the main thread from everything else. So a show is carried out at once
// when the last was at least kInterval ago; one that comes sooner is carried
// out when the interval has passed, and every request until then shares it.
// No request is lost: each is followed by a show no later than kInterval.
// Pure: the caller gives the time and runs the shows.

#include <chrono>
#include <optional>

namespace lockvale::instance {

class ShowPacing {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  static constexpr std::chrono::milliseconds kInterval{250};

  enum class Decision {
    ShowNow,     // carry it out now
    ShowLater,   // a show is due at dueAt(): arrange it
    AlreadyDue,  // the show arranged before covers this request too
  };

  Decision request(TimePoint now) {
    if (due_) return Decision::AlreadyDue;
    if (!last_ || now - *last_ >= kInterval) {
      last_ = now;
      return Decision::ShowNow;
    }
    due_ = *last_ + kInterval;
    return Decision::ShowLater;
  }

  // The show arranged for dueAt() is carried out now.
  void dueShowDone(TimePoint now) {
    due_.reset();
    last_ = now;
  }

  std::optional<TimePoint> dueAt() const { return due_; }

 private:
  std::optional<TimePoint> last_;
  std::optional<TimePoint> due_;
};

}  // namespace lockvale::instance
