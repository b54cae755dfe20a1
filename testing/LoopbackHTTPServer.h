/*
 * Listens on a port the system picks and serves connections one after another on a background
 * thread. Each request is read to its end, added to the received text and only then answered, so a
 * client holding its answer finds its request recorded. The mutex guards that text, which the
 * serving thread and the test share.
 */
#pragma once

// A one-thread HTTP server on 127.0.0.1 for tests of code that downloads or
// sends reports: it answers every request with one canned answer and keeps
// what it was sent.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>

namespace ardix::testing {

class LoopbackServer {
 public:
  explicit LoopbackServer(std::string answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener_, 4);
    // The port was left 0 for the system to choose, so the real one has to be read back.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, when the socket listens and every member exists, among them the mutex declared
    // after the thread.
    thread_ = std::thread([this] { serve(); });
  }
  // Shutting the listener down makes a blocked accept fail, which ends serve() and lets the join
  // return.
  ~LoopbackServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void serve() {
    for (;;) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      std::string request;
      char buffer[4096];
      size_t headerEnd = std::string::npos;
      size_t wanted = 0;
      for (;;) {
        const ssize_t count = ::read(connection, buffer, sizeof buffer);
        // A client that closes early still has what it sent recorded and answered.
        if (count <= 0) break;
        request.append(buffer, static_cast<size_t>(count));
        if (headerEnd == std::string::npos) {
          headerEnd = request.find("\r\n\r\n");
          // The blank line may be split between two reads, so the whole request is searched again
          // after the next.
          if (headerEnd == std::string::npos) continue;
          const size_t field = request.find("Content-Length: ");
          // The field counts only inside the headers, not in a body holding the same words; 16 is
          // the length of its name, colon and space.
          wanted = field != std::string::npos && field < headerEnd
                       ? std::stoul(request.substr(field + 16))
                       : 0;
        }
        // With the blank line at 50 and a length of 10, the request is whole at 64 bytes.
        if (request.size() >= headerEnd + 4 + wanted) break;
      }
      {
        std::lock_guard lock(mutex_);
        received_ += request;
      }
      ::write(connection, answer_.data(), answer_.size());
      ::close(connection);
    }
  }

  std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string received_;
};

// An HTTP/1.1 answer with the status line's text, a body and extra header
// lines (each ending in CRLF).
inline std::string answer(const std::string &status, const std::string &body,
                          const std::string &extraHeaders = "") {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nContent-Type: application/pdf\r\nConnection: close\r\n" + extraHeaders + "\r\n" +
         body;
}

}  // namespace ardix::testing
