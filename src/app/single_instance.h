#pragma once
// One client per profile. The first start takes a lock in the profile's state
// folder and listens on a unix socket there; a later start of the same
// profile finds the lock taken, asks the running client over the socket to
// bring its front window forward, and ends. Only a peer of the same user is
// answered or believed; the one message is "activate".
//
//   SingleInstance instance;
//   switch (instance.Acquire(folders.state_dir, &error)) {
//     case SingleInstance::Result::kForwarded: return 0;      // the running one has it
//     case SingleInstance::Result::kBusy: print(error); return 1;  // never two on one profile
//     case SingleInstance::Result::kFailed: print(error); break;  // run without
//     case SingleInstance::Result::kFirst: break;
//   }
//   instance.Listen([] { BringFrontWindowForward(); });          // on the UI loop
//
// The lock goes with the process (also when it crashes), so a stale socket
// file never blocks a start: the next first start replaces it.

#include <functional>
#include <set>
#include <string>

namespace app {

class SingleInstance {
 public:
  enum class Result {
    kFirst,      // this process is the profile's client: call Listen
    kForwarded,  // the running client was asked to come forward
    kBusy,       // a client holds the profile but does not answer; error says why
    kFailed,     // no lock could be taken or checked; error says why
  };

  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // state_dir ends with '/' and is made when missing. wait_ms bounds how long
  // a later start waits for the running client's answer.
  Result Acquire(const std::u16string& state_dir, std::string* error, int wait_ms = 10000);
  // Answers later starts on the default GLib main context; each one that asks
  // runs on_activate there.
  void Listen(std::function<void()> on_activate);

  // The socket's address for a state folder: a file in it, or, when that path
  // is longer than a unix socket address holds, an abstract name made from it.
  static std::string SocketAddressFor(const std::string& state_dir);

 private:
  struct Connection;
  void Accept();
  void Finish(Connection* connection, bool activate);

  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::string socket_path_;  // the file to remove at the end; empty for an abstract name
  unsigned listen_source_ = 0;
  std::set<Connection*> connections_;
  std::function<void()> on_activate_;
};

}  // namespace app
