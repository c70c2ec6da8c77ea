// chromium.h — Debian's headless Chromium driven from a test through the DevTools protocol over
// a pipe (--remote-debugging-pipe: commands on the browser's fd 3, replies on its fd 4, each
// message a JSON text ended by a zero byte). One page of a fixed size with a transparent
// background, scripts run with their promises awaited, and PNG screenshots.
//
// The browser never reaches past this machine: every host name resolves to nothing except the
// loopback address the test serves on, and background networking is off.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hvtest {

// The Chromium program, or "" when it is not installed.
inline std::string chromium_program() {
    // Tries the two usual Debian install paths in order and returns the first one this process may
    // execute, so a test can skip itself when the result is empty.
    for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (::access(p, X_OK) == 0) return p;
    return {};
}

// Decodes standard base64, as the screenshot data arrives, by collecting six bits per symbol and
// emitting a byte whenever eight or more bits are held.
inline std::string base64_decode(const std::string& in) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        // Characters outside the alphabet map to -1 and are skipped by the loop, so '=' padding
        // and line breaks need no special handling.
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::string out;
    int bits = 0, acc = 0;
    for (char c : in) {
        const int v = value(c);
        if (v < 0) continue;
        acc = (acc << 6) | v;
        bits += 6;
        // After two symbols bits is 12, so one byte comes from the top eight and 4 bits stay; the
        // third symbol makes 10, giving a byte and leaving 2; the fourth makes 8, giving a byte
        // and leaving 0, so four symbols yield three bytes.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// Owns one browser child process and the two pipe ends to it; every command goes through call(),
// which writes a numbered message and reads until the reply with that id, keeping the names of
// events it passes in events_ so that wait_event can still find an event that arrived while a
// command was pending.
class Chromium {
public:
    using Json = nlohmann::json;

    // Starts the browser with a page of width x height CSS pixels (device scale 1).
    Chromium(const std::filesystem::path& profile, int width, int height) {
        const std::string program = chromium_program();
        int to_browser[2], from_browser[2];
        // When the program is missing or a pipe cannot be made, the constructor returns with pid_
        // at -1 and ready_ false, so the destructor has no process to stop.
        if (program.empty() || ::pipe(to_browser) != 0 || ::pipe(from_browser) != 0) return;
        const std::string size =
                "--window-size=" + std::to_string(width) + "," + std::to_string(height);
        const std::string data_dir = "--user-data-dir=" + profile.string();
        pid_ = ::fork();
        // In the child: a process group of its own lets the destructor signal the browser and
        // everything it starts at once, and the pipe ends are moved to fds 3 and 4, where
        // --remote-debugging-pipe expects them.
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::dup2(to_browser[0], 3);
            ::dup2(from_browser[1], 4);
            // Closes inherited descriptors from 5 through 1023, so the browser keeps only the pipe
            // ends it uses and the standard streams.
            for (int fd = 5; fd < 1024; ++fd) ::close(fd);
            // The browser's stdout and stderr go to /dev/null so its logging does not mix with the
            // test's output.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            // Headless with no sandbox or GPU, a fixed window size and device scale, sRGB colour
            // and no font hinting or LCD text; the resolver rule makes every host name fail except
            // 127.0.0.1.
            std::vector<std::string> args = {
                    program,
                    "--headless",
                    "--no-sandbox",
                    "--disable-gpu",
                    "--remote-debugging-pipe",
                    data_dir,
                    size,
                    "--hide-scrollbars",
                    "--force-device-scale-factor=1",
                    "--force-color-profile=srgb",
                    "--font-render-hinting=none",
                    "--disable-lcd-text",
                    "--no-first-run",
                    "--no-default-browser-check",
                    "--disable-background-networking",
                    "--disable-component-update",
                    "--disable-sync",
                    "--disable-extensions",
                    "--disable-default-apps",
                    "--no-pings",
                    "--disable-breakpad",
                    "--disable-domain-reliability",
                    "--disable-client-side-phishing-detection",
                    "--mute-audio",
                    "--disable-dev-shm-usage",
                    "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
                    "about:blank"};
            // execv needs a null-terminated array of mutable char pointers into args, which lives
            // until execv replaces the process or _exit(127) ends it.
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(to_browser[0]);
        ::close(from_browser[1]);
        // out_ carries commands to the browser's fd 3 and in_ reads its fd 4; the parent closed
        // the ends it does not use just above.
        out_ = to_browser[1];
        in_ = from_browser[0];
        // If fork failed, the descriptors stay open for the destructor to close and ready_ stays
        // false.
        if (pid_ < 0) return;
        // Creates a page target and attaches to it with flatten, so page commands travel on this
        // same pipe tagged with the returned sessionId (see send).
        const Json target = browser("Target.createTarget", {{"url", "about:blank"}});
        if (!target.contains("targetId")) return;
        const Json attached = browser("Target.attachToTarget",
                                      {{"targetId", target["targetId"]}, {"flatten", true}});
        if (!attached.contains("sessionId")) return;
        session_ = attached["sessionId"];
        // Page.enable makes the page report events such as Page.loadEventFired, which navigate
        // waits for.
        page("Page.enable", Json::object());
        page("Runtime.enable", Json::object());
        set_size(width, height);
        // An alpha of 0 leaves the areas the page does not paint transparent in the PNG
        // screenshots.
        page("Emulation.setDefaultBackgroundColorOverride",
             {{"color", {{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}}}});
        // ready_ becomes true only once a session exists; any earlier return leaves it false.
        ready_ = true;
    }

    // Asks the browser to close, gives it up to 10 s to exit, and otherwise kills its whole
    // process group; when fork never happened pid_ is -1 and only the descriptors are closed.
    ~Chromium() {
        if (pid_ > 0) {
            // send rather than call: no reply is awaited, since the browser may exit before it
            // answers.
            if (ready_) send("Browser.close", Json::object(), false);
            if (!wait_exit(10)) {
                ::kill(-pid_, SIGKILL); // the browser's own process group, started above
                ::waitpid(pid_, nullptr, 0);
            }
        }
        if (out_ >= 0) ::close(out_);
        if (in_ >= 0) ::close(in_);
    }
    Chromium(const Chromium&) = delete;
    Chromium& operator=(const Chromium&) = delete;

    bool ready() const { return ready_; }

    // The page's size in CSS pixels (device scale 1).
    bool set_size(int width, int height) {
        // True when the command got a result object; call returns null on an error reply, a
        // timeout or a write failure.
        return page("Emulation.setDeviceMetricsOverride", {{"width", width},
                                                           {"height", height},
                                                           {"deviceScaleFactor", 1},
                                                           {"mobile", false}})
                .is_object();
    }
    const std::string& error() const { return error_; }

    // Opens url and waits for its load event.
    bool navigate(const std::string& url) {
        if (!page("Page.navigate", {{"url", url}}).is_object()) return false;
        // A load event that arrived while the Page.navigate reply was awaited is already in
        // events_ and is found at once; otherwise this waits up to 60 s.
        return wait_event("Page.loadEventFired", 60);
    }

    // The value of a script expression, its promise awaited; null (with error() set) when it
    // throws or does not finish within timeout seconds.
    Json evaluate(const std::string& expression, int timeout = 120) {
        // awaitPromise holds the reply until the promise settles; returnByValue sends the value
        // itself as JSON rather than a handle to a remote object.
        const Json r =
                page("Runtime.evaluate",
                     {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}},
                     timeout);
        if (r.contains("exceptionDetails")) {
            error_ = r["exceptionDetails"].dump();
            return nullptr;
        }
        if (!r.contains("result")) return nullptr;
        const Json& v = r["result"];
        // A result without a "value" member comes back as null, the same as a failure.
        return v.contains("value") ? v["value"] : Json(nullptr);
    }

    // The page as PNG bytes (with its alpha), "" on failure.
    std::string screenshot() {
        const Json r =
                page("Page.captureScreenshot", {{"format", "png"}, {"fromSurface", true}}, 60);
        // The protocol sends the image base64-encoded in "data"; a missing "data" means call
        // failed and error_ holds why.
        return r.contains("data") ? base64_decode(r["data"].get<std::string>()) : std::string();
    }

private:
    // Browser-level commands carry no sessionId; page-level ones are tagged with session_ in send.
    Json browser(const std::string& method, const Json& params, int timeout = 60) {
        return call(method, params, false, timeout);
    }
    Json page(const std::string& method, const Json& params, int timeout = 60) {
        return call(method, params, true, timeout);
    }

    // Ids start at 1 and grow by one per message; returns the id used, or -1 when the pipe cannot
    // be written.
    int send(const std::string& method, const Json& params, bool in_page) {
        Json m = {{"id", ++next_id_}, {"method", method}, {"params", params}};
        if (in_page) m["sessionId"] = session_;
        // The trailing zero byte is the message separator on the pipe.
        const std::string text = m.dump() + '\0';
        size_t sent = 0;
        // Loops because write may take only part of a long message.
        while (sent < text.size()) {
            const ssize_t n = ::write(out_, text.data() + sent, text.size() - sent);
            if (n <= 0) return -1;
            sent += static_cast<size_t>(n);
        }
        return next_id_;
    }

    // The next message, or null after timeout seconds.
    Json receive(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            // Bytes after the first separator stay in buffer_ for the next call, since one read
            // may bring several messages or part of one.
            const size_t end = buffer_.find('\0');
            if (end != std::string::npos) {
                const std::string text = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                // Parsing without exceptions turns invalid text into a discarded value, which
                // callers treat like no reply.
                return Json::parse(text, nullptr, false);
            }
            // The remaining time is recomputed each round, so several reads together never run
            // past the deadline; with a 60 s deadline and 59.5 s gone, left is 500.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count();
            if (left <= 0) return nullptr;
            pollfd p{in_, POLLIN, 0};
            // After a poll timeout the loop comes back here with left at or below 0 and returns
            // null.
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char chunk[65536];
            const ssize_t n = ::read(in_, chunk, sizeof chunk);
            // Zero or less means the browser closed the pipe or the read failed; there is no
            // message to return.
            if (n <= 0) return nullptr;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    Json call(const std::string& method, const Json& params, bool in_page, int timeout) {
        const int id = send(method, params, in_page);
        if (id < 0) return nullptr;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
        for (;;) {
            Json m = receive(deadline);
            if (m.is_null() || m.is_discarded()) {
                error_ = method + ": no reply";
                return nullptr;
            }
            // Every event seen while waiting is recorded by name for wait_event; messages with
            // other ids are dropped.
            if (m.contains("method")) events_.push_back(m["method"].get<std::string>());
            // Events carry no id and default to -1, which never matches because ids start at 1.
            if (m.value("id", -1) != id) continue;
            if (m.contains("error")) {
                error_ = method + ": " + m["error"].dump();
                return nullptr;
            }
            return m["result"];
        }
    }

    bool wait_event(const std::string& name, int timeout) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
        for (;;) {
            // A match erases that event and every one before it, so each event satisfies at most
            // one wait.
            for (auto it = events_.begin(); it != events_.end(); ++it) {
                if (*it == name) {
                    events_.erase(events_.begin(), it + 1);
                    return true;
                }
            }
            // Names already scanned without a match are discarded before reading more; each new
            // message's name is then checked on the next pass.
            events_.clear();
            Json m = receive(deadline);
            if (m.is_null() || m.is_discarded()) return false;
            if (m.contains("method")) events_.push_back(m["method"].get<std::string>());
        }
    }

    bool wait_exit(int seconds) {
        // Polls every 100 ms, so 10 seconds means up to 100 checks.
        for (int i = 0; i < seconds * 10; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return true;
            ::usleep(100000);
        }
        return false;
    }

    // -1 until fork; a positive value is the child the destructor must reap.
    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
    // The last id sent; send pre-increments it.
    int next_id_ = 0;
    // Empty until the attach succeeds.
    std::string session_;
    // Bytes read from the pipe but not yet split into messages.
    std::string buffer_;
    // Names of events seen but not yet consumed by wait_event.
    std::vector<std::string> events_;
    std::string error_;
    bool ready_ = false;
};

} // namespace hvtest
