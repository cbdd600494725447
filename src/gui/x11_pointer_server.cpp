/*
 * Lets the console ask the X11 server, over Qt's own xcb connection, whether another program holds
 * the pointer and where it is, and lets it send a marker that comes back through the server's
 * event stream. of_this_display builds the shared Connection (the xcb connection and the interned
 * marker atom) and is the only way to make a server. The constructor installs the object as the
 * application's native event filter and the destructor removes it. send_marker sends a client
 * message of the marker's type to the window, and nativeEventFilter recognises it on arrival and
 * calls post_input_marker.
 */
#include "gui/x11_pointer_server.hpp"

#include <xcb/xcb.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace gui {

namespace {

// Replies are freed with free(), as libxcb allocates them.
template <class Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Frees the reply on every return path; a null reply (an error or a lost connection) gives an
// empty pointer, which callers test.
template <class Reply>
XcbReply<Reply> own(Reply* reply) {
  return XcbReply<Reply>(reply, &std::free);
}

constexpr std::string_view kMarkerAtomName = "_ECU_CONSOLE_INPUT_MARKER";

}  // namespace

struct X11PointerServer::Connection {
  xcb_connection_t* xcb = nullptr;
  xcb_atom_t marker = XCB_ATOM_NONE;
};

// Returns null when the application is not on X11 and when interning the atom fails, so a server
// is made only with a usable marker atom; interning without only-if-exists creates the atom if
// needed.
std::unique_ptr<PointerServer> X11PointerServer::of_this_display() {
  const auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
  auto connection = std::make_unique<Connection>();
  connection->xcb = x11->connection();
  const auto atom = own(xcb_intern_atom_reply(
      connection->xcb,
      xcb_intern_atom(connection->xcb, 0, static_cast<std::uint16_t>(kMarkerAtomName.size()),
                      kMarkerAtomName.data()),
      nullptr));
  if (!atom) return nullptr;
  connection->marker = atom->atom;
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<PointerServer>(new X11PointerServer(std::move(connection)));
}

X11PointerServer::X11PointerServer(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {
  // From here every native event of the application passes through nativeEventFilter until the
  // destructor removes the filter.
  QCoreApplication::instance()->installNativeEventFilter(this);
}

X11PointerServer::~X11PointerServer() {
  // At shutdown the application may already be gone, and then there is no filter list to leave.
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeNativeEventFilter(this);
  }
}

PointerServer::Pointer X11PointerServer::ask(QWindow& window, std::uint32_t time) {
  xcb_connection_t* xcb = connection_->xcb;
  // A grab asked for at a time still to come is refused as such, and never taken, unless
  // another program holds the pointer: that is checked first.
  constexpr std::uint32_t kStillToComeMs = 1U << 20U;
  // A null reply leaves held_by_another_program false.
  const auto grab = own(xcb_grab_pointer_reply(
      xcb,
      xcb_grab_pointer(xcb, 0, static_cast<xcb_window_t>(window.winId()), 0, XCB_GRAB_MODE_ASYNC,
                       XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, time + kStillToComeMs),
      nullptr));
  Pointer pointer;
  if (grab) {
    // A grab that did succeed is let go at once, so the probe never keeps the pointer from other
    // programs.
    if (grab->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_pointer(xcb, XCB_CURRENT_TIME);
    pointer.held_by_another_program =
        grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED || grab->status == XCB_GRAB_STATUS_FROZEN;
  }
  // Qt's own query of the pointer, in the console's coordinates.
  pointer.position = QCursor::pos(window.screen());
  return pointer;
}

void X11PointerServer::send_marker(QWindow& window) {
  xcb_client_message_event_t message;
  std::memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window.winId());
  message.type = connection_->marker;
  // With no event mask the server sends it to the program that made the window: this one.
  xcb_send_event(connection_->xcb, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection_->xcb);
}

bool X11PointerServer::nativeEventFilter(const QByteArray& event_type, void* message,
                                         qintptr* /*result*/) {
  // Events that are not xcb's pass on untouched.
  if (event_type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  constexpr std::uint8_t kSentByAnotherRequest = 0x80;
  // Masking the high bit lets an event that came through send_event match as a client message;
  // anything else goes on to Qt.
  if ((event->response_type & ~kSentByAnotherRequest) != XCB_CLIENT_MESSAGE) return false;
  if (static_cast<const xcb_client_message_event_t*>(message)->type != connection_->marker) {
    return false;
  }
  // Returning true consumes the marker, so Qt never handles it.
  post_input_marker();
  return true;
}

}  // namespace gui
