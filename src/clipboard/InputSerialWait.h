#pragma once
// What waits for an input event on a display where a client may take or
// clear the clipboard only in answer to an input event newer than the one
// that set what the clipboard holds (Wayland: the request carries a serial,
// GDK sends the newest it has read, and the compositor ignores one that is
// not newer than the selection's).
//
// The engine sets its offer with the newest serial read so far, so an event
// read before the display announced that offer may carry that very serial.
// Events come in the order they were read, so one that comes after the
// announcement is newer; but an event can also come again later (the engine
// hands a key it did not use back to GTK), so a press or release counts only
// if its time is also later than that of every press and release seen before
// the action became due. The keyboard's coming carries no time; it is never
// handed back, so it counts when it comes after. The mark waits for the announcement
// of the offer to be marked; a clearing that is due waits the same way. Pure.

#include <cstdint>
#include <optional>

namespace lockvale::clipboard {

enum class InputAction { Nothing, Mark, Clear };

struct InputEvent {
  std::uint32_t time;  // in milliseconds; 0 for none
  bool bringsSerial;   // a press, a release, the keyboard coming to the window
};

class InputSerialWait {
 public:
  // The vault's offer is to be marked; `announced` when the display has
  // already announced it.
  void markWanted(bool announced);
  // The display announced the offer that waits to be marked.
  void offerAnnounced();
  // That offer left the clipboard.
  void markDropped();
  // The program's offer has lived its time.
  void clearWanted();
  // The program's offer left the clipboard, or a new one took its place.
  void clearDropped();

  // An event from the display: what to do now. What it answers no longer
  // waits.
  InputAction inputArrived(InputEvent event);

 private:
  struct Wait {
    bool wanted = false;
    bool armed = false;
    std::optional<std::uint32_t> after;  // counts only events later than this
  };

  void arm(Wait& wait) const;
  bool answers(const Wait& wait, InputEvent event) const;

  Wait mark_;
  Wait clear_;
  std::optional<std::uint32_t> latestTime_;
};

}  // namespace lockvale::clipboard
