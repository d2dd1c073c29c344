#include "app/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/file_util.h"
#include "base/string_util.h"

namespace app {
namespace {

constexpr char kActivate[] = "activate\n";
constexpr char kAnswer[] = "ok\n";
constexpr guint kPeerTimeoutMs = 2000;

// A leading NUL names an abstract socket (no file).
bool FillAddress(const std::string& address, sockaddr_un* out, socklen_t* length) {
  std::memset(out, 0, sizeof(*out));
  out->sun_family = AF_UNIX;
  if (address.empty() || address.size() >= sizeof(out->sun_path))
    return false;
  std::memcpy(out->sun_path, address.data(), address.size());
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size() + (address[0] ? 1 : 0));
  return true;
}

bool PeerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == getuid();
}

// Waits until fd can be read, at most timeout_ms.
bool WaitReadable(int fd, int timeout_ms) {
  GPollFD poll{fd, G_IO_IN | G_IO_HUP | G_IO_ERR, 0};
  return g_poll(&poll, 1, timeout_ms) == 1;
}

bool WriteAll(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = send(fd, text, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    text += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Asks the running client to come forward; true once it answered.
bool AskRunningClient(const std::string& address, int wait_ms, std::string* error) {
  sockaddr_un addr;
  socklen_t length = 0;
  if (!FillAddress(address, &addr, &length)) {
    *error = "the instance socket's address is not usable";
    return false;
  }
  // The running client may be between taking the lock and listening: try again for a while.
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(wait_ms) * 1000;
  while (true) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      *error = std::string("no socket: ") + std::strerror(errno);
      return false;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0) {
      if (!PeerIsThisUser(fd)) {
        close(fd);
        *error = "the instance socket is held by another user";
        return false;
      }
      char answer[8] = {};
      bool answered = false;
      if (WriteAll(fd, kActivate)) {
        const int left_ms = static_cast<int>(std::max<gint64>(0, (end - g_get_monotonic_time()) / 1000));
        if (WaitReadable(fd, std::max(left_ms, 500)))
          answered = recv(fd, answer, sizeof(answer) - 1, 0) > 0 && std::strcmp(answer, kAnswer) == 0;
      }
      close(fd);
      if (answered)
        return true;
      *error = "the running client did not answer";
      return false;
    }
    const int connect_error = errno;
    close(fd);
    if (g_get_monotonic_time() >= end) {
      *error = std::string("the running client cannot be reached: ") + std::strerror(connect_error);
      return false;
    }
    g_usleep(100 * 1000);
  }
}

}  // namespace

// One later start talking to the running client, until it has asked or the time is up.
struct SingleInstance::Connection {
  SingleInstance* owner = nullptr;
  int fd = -1;
  guint read_source = 0;
  guint timeout_source = 0;
  std::string received;

  ~Connection() {
    if (read_source)
      g_source_remove(read_source);
    if (timeout_source)
      g_source_remove(timeout_source);
    if (fd >= 0)
      close(fd);
  }
  static gboolean OnReadable(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<Connection*>(data);
    char buffer[16];
    const ssize_t n = recv(self->fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
      return G_SOURCE_CONTINUE;
    if (n > 0)
      self->received.append(buffer, static_cast<size_t>(n));
    // The message is one short line; anything longer or different is dropped.
    const bool complete = self->received.find('\n') != std::string::npos || self->received.size() >= sizeof(kActivate);
    if (n > 0 && !complete)
      return G_SOURCE_CONTINUE;
    self->read_source = 0;
    self->owner->Finish(self, self->received == kActivate);
    return G_SOURCE_REMOVE;
  }
  static gboolean OnTimeout(gpointer data) {
    auto* self = static_cast<Connection*>(data);
    self->timeout_source = 0;
    self->owner->Finish(self, false);
    return G_SOURCE_REMOVE;
  }
};

SingleInstance::~SingleInstance() {
  for (Connection* connection : connections_)
    delete connection;
  if (listen_source_)
    g_source_remove(listen_source_);
  if (listen_fd_ >= 0)
    close(listen_fd_);
  if (!socket_path_.empty())
    unlink(socket_path_.c_str());
  if (lock_fd_ >= 0)
    close(lock_fd_);  // releases the lock
}

std::string SingleInstance::SocketAddressFor(const std::string& state_dir) {
  const std::string path = state_dir + "instance.sock";
  if (path.size() < sizeof(sockaddr_un::sun_path))
    return path;
  // FNV-1a of the path: the same folder always gives the same name.
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : path)
    hash = (hash ^ c) * 1099511628211ull;
  char name[40];
  std::snprintf(name, sizeof(name), "morvane-%016llx", static_cast<unsigned long long>(hash));
  return std::string(1, '\0') + name;
}

SingleInstance::Result SingleInstance::Acquire(const std::u16string& state_dir, std::string* error, int wait_ms) {
  std::string ignored;
  if (!error)
    error = &ignored;
  if (lock_fd_ >= 0)
    return Result::kFirst;
  const std::string dir = base::UTF16ToUTF8(state_dir);
  if (!base::CreateDirectoryRecursive(state_dir)) {
    *error = "cannot make the folder " + dir;
    return Result::kFailed;
  }
  // Not inherited by the engine's processes or the desktop's browser, which
  // would otherwise keep the profile locked after the client has gone.
  const int lock_fd = open((dir + "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) {
    *error = "cannot open " + dir + "instance.lock: " + std::strerror(errno);
    return Result::kFailed;
  }
  const std::string address = SocketAddressFor(dir);
  if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const int lock_error = errno;
    close(lock_fd);
    if (lock_error != EWOULDBLOCK) {
      *error = std::string("cannot lock ") + dir + "instance.lock: " + std::strerror(lock_error);
      return Result::kFailed;
    }
    // Held, but not answering (hung, or still starting after wait_ms): two
    // clients on one profile's data would be worse than none.
    return AskRunningClient(address, wait_ms, error) ? Result::kForwarded : Result::kBusy;
  }
  lock_fd_ = lock_fd;

  sockaddr_un addr;
  socklen_t length = 0;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || !FillAddress(address, &addr, &length)) {
    if (fd >= 0)
      close(fd);
    *error = "no instance socket";
    return Result::kFirst;  // the lock still keeps a second client of the profile out
  }
  // Holding the lock, a socket file left by a client that crashed is ours to replace.
  if (address[0])
    unlink(address.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 || listen(fd, 8) != 0) {
    *error = std::string("cannot listen on the instance socket: ") + std::strerror(errno);
    close(fd);
    return Result::kFirst;
  }
  if (address[0]) {
    chmod(address.c_str(), 0600);
    socket_path_ = address;
  }
  listen_fd_ = fd;
  return Result::kFirst;
}

void SingleInstance::Listen(std::function<void()> on_activate) {
  on_activate_ = std::move(on_activate);
  if (listen_fd_ < 0 || listen_source_)
    return;
  listen_source_ = g_unix_fd_add(
      listen_fd_, G_IO_IN,
      [](gint, GIOCondition, gpointer self) -> gboolean {
        static_cast<SingleInstance*>(self)->Accept();
        return G_SOURCE_CONTINUE;
      },
      this);
}

void SingleInstance::Accept() {
  while (true) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
      return;
    if (!PeerIsThisUser(fd)) {
      close(fd);
      continue;
    }
    auto* connection = new Connection();
    connection->owner = this;
    connection->fd = fd;
    connection->read_source = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                            &Connection::OnReadable, connection);
    connection->timeout_source = g_timeout_add(kPeerTimeoutMs, &Connection::OnTimeout, connection);
    connections_.insert(connection);
  }
}

void SingleInstance::Finish(Connection* connection, bool activate) {
  if (activate)
    WriteAll(connection->fd, kAnswer);
  connections_.erase(connection);
  delete connection;
  if (activate && on_activate_)
    on_activate_();
}

}  // namespace app
