// http_server.h — a small static file server for tests: serves one folder on 127.0.0.1 at a
// port the system picks, from a thread of its own, until it is destroyed. GET only; paths with
// ".." are refused. Enough for a browser to load a page, its modules, pictures and fonts.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "run_program.h"

namespace hvtest {

// The constructor binds a listening socket and starts one thread in serve(), which answers
// connections one at a time; the destructor sets stop_ and joins that thread, which notices the
// flag within one 100 ms poll after its current answer ends.
class HttpServer {
public:
    explicit HttpServer(std::filesystem::path root) : root_(std::move(root)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname then reads back the chosen one.
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        // Any failure leaves port_ at 0, so ok() is false and no thread is started.
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~HttpServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool ok() const { return port_ != 0; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }
    // Atomic because only the server thread increments it while the test reads it.
    int requests() const { return requests_; }

private:
    // Chosen by extension; any other extension is served as application/octet-stream.
    static const char* content_type(const std::filesystem::path& p) {
        const std::string ext = p.extension().string();
        if (ext == ".html") return "text/html; charset=utf-8";
        if (ext == ".mjs" || ext == ".js") return "text/javascript; charset=utf-8";
        if (ext == ".json") return "application/json";
        if (ext == ".png") return "image/png";
        if (ext == ".ttf") return "font/ttf";
        if (ext == ".otf") return "font/otf";
        return "application/octet-stream";
    }

    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            // The 100 ms timeout bounds how long the loop takes to notice stop_.
            if (::poll(&p, 1, 100) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            answer(client);
            ::close(client);
        }
    }

    // One request per connection (the answer says "Connection: close").
    void answer(int client) {
        std::string request;
        char buf[4096];
        // Reads until the blank line that ends the headers or until 64 KiB; request bodies are
        // ignored, and 2 s of silence or a closed connection drops the request uncounted.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<size_t>(n));
        }
        ++requests_;
        std::string path;
        // "GET /pages/a.html?x=1 HTTP/1.1" gives "pages/a.html?x=1", then the query is cut to
        // "pages/a.html"; any other method leaves path empty, so file is the folder itself and the
        // answer is 404.
        if (request.rfind("GET /", 0) == 0) path = request.substr(5, request.find(' ', 5) - 5);
        path = path.substr(0, path.find('?'));
        const std::filesystem::path file = root_ / path;
        const std::string body =
                path.find("..") == std::string::npos ? read_whole_file(file) : std::string();
        // A non-empty body, or an existing regular file whose path has no "..", counts as found; a
        // path with ".." gets 404 with an empty body.
        const bool found = !body.empty() || (std::filesystem::is_regular_file(file) &&
                                             path.find("..") == std::string::npos);
        std::string head = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        // Cache-Control: no-store keeps the browser from reusing an answer between tests, and
        // "Connection: close" lets the single loop move on after each answer.
        head += std::string("Content-Type: ") + content_type(file) +
                "\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
        send_all(client, head + body);
    }

    static void send_all(int fd, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            // MSG_NOSIGNAL makes a client that hung up fail the send instead of raising SIGPIPE in
            // the test process; the rest of the answer is then dropped.
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    std::filesystem::path root_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

} // namespace hvtest
