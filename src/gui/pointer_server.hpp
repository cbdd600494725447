#pragma once
// What the window system's server says of the pointer, asked while keys wait for a click
// the server may still hold back: whether another program holds the pointer (a window
// manager holding a click until it has raised the window, a panel that took a press), and
// where the pointer is. Only an X11 server can be asked; elsewhere keys never say a button
// is down, so nothing waits.

#include <QPointF>
#include <cstdint>

class QWindow;

namespace gui {

class PointerServer {
 public:
  struct Pointer {
    // Global, in the console's coordinates.
    QPointF position;
    bool held_by_another_program = false;
  };

  PointerServer() = default;
  virtual ~PointerServer() = default;
  PointerServer(const PointerServer&) = delete;
  PointerServer& operator=(const PointerServer&) = delete;

  // Asked in a round trip, with `window` a shown window of the console and `time` the window
  // system's time of the latest input, in milliseconds.
  virtual Pointer ask(QWindow& window, std::uint32_t time) = 0;
  // Sends a marker through the server to `window`: it comes back (`post_input_marker`) after
  // every event the server sent before it.
  virtual void send_marker(QWindow& window) = 0;
};

// Puts the marker in the queue of window-system events, behind the events queued so far: the
// input gate takes it from there in order.
void post_input_marker();

}  // namespace gui
