#pragma once
// What waits for the next input event on a display where a client may take
// or clear the clipboard only in answer to an input event newer than the one
// that set what the clipboard holds (Wayland: the request carries the
// event's serial, and the compositor ignores one that is not newer).
//
// The engine sets its offer with the serial of the newest event the program
// has read, so an event read before the display announced that offer may
// carry that very serial; only an event that comes after the announcement is
// surely newer. So the mark waits until the offer to be marked has been
// announced and then for the next input event; a clearing that is due waits
// for the next input event. Pure.

namespace lockvale::clipboard {

enum class InputAction { Nothing, Mark, Clear };

class InputSerialWait {
 public:
  // The vault's offer is to be marked; `announced` when the display has
  // already announced it.
  void markWanted(bool announced);
  // The display announced the offer that waits to be marked.
  void offerAnnounced();
  // That offer left the clipboard, or was marked.
  void markDropped();
  // The program's offer has lived its time.
  void clearWanted();
  // The program's offer left the clipboard, or a new one took its place.
  void clearDropped();

  // An input event newer than everything read before it: what to do now.
  // What it answers is done (or given up) and no longer waits.
  InputAction inputArrived();

  bool marking() const { return markWanted_; }

 private:
  bool markWanted_ = false;
  bool announced_ = false;
  bool clearWanted_ = false;
};

}  // namespace lockvale::clipboard
