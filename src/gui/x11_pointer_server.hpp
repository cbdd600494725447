#pragma once
// The pointer as an X11 server tells it (see `PointerServer`).

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <memory>

#include "gui/pointer_server.hpp"

namespace gui {

class X11PointerServer final : public PointerServer, public QAbstractNativeEventFilter {
 public:
  // Empty unless the application runs on an X11 display.
  static std::unique_ptr<PointerServer> of_this_display();
  ~X11PointerServer() override;

  Pointer ask(QWindow& window, std::uint32_t time) override;
  void send_marker(QWindow& window) override;
  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 private:
  struct Connection;
  explicit X11PointerServer(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

}  // namespace gui
