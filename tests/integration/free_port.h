#pragma once
// A TCP port on 127.0.0.1 that nothing listens on right now, for tests that
// start a server of their own on a port they must name in advance.

#include <gio/gio.h>

namespace integration {

inline int FreeLoopbackPort() {
  GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* any_port = g_inet_socket_address_new(loopback, 0);
  int port = 0;
  if (socket && g_socket_bind(socket, any_port, TRUE, nullptr)) {
    if (GSocketAddress* bound = g_socket_get_local_address(socket, nullptr)) {
      port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
      g_object_unref(bound);
    }
  }
  g_object_unref(any_port);
  g_object_unref(loopback);
  if (socket)
    g_object_unref(socket);
  return port;
}

}  // namespace integration
