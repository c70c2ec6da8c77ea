// png_sink.cpp — a PNG sequence: each frame a PNG file (the core's PNG writer, straight alpha)
// in a temporary folder beside the files, moved into place one by one once all are written.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "frame_sink.h"
#include "title_core.h"

namespace hv {

namespace fs = std::filesystem;

namespace {

// The name's number: "%d" or "%0Nd" (N from 1 to 9), where the frame number goes.
struct NumberSlot {
    size_t at = std::string::npos;
    size_t length = 0;
    int digits = 0;
};

NumberSlot find_slot(const std::string& name) {
    for (size_t i = name.find('%'); i != std::string::npos; i = name.find('%', i + 1)) {
        if (name.compare(i, 2, "%d") == 0) return {i, 2, 0};
        if (i + 3 < name.size() && name[i + 1] == '0' && name[i + 2] >= '1' && name[i + 2] <= '9' &&
            name[i + 3] == 'd')
            return {i, 4, name[i + 2] - '0'};
    }
    return {};
}

std::string padded(int64_t n, int digits) {
    std::string text = std::to_string(n);
    if (int(text.size()) < digits) text.insert(0, size_t(digits) - text.size(), '0');
    return text;
}

class PngSink final : public FrameSink {
public:
    ~PngSink() override { discard(); }
    bool start(const VideoSettings& settings, std::string& error) override;
    bool write(int64_t index, const std::vector<uint8_t>& rgba, bool repeat,
               std::string& error) override;
    bool end(std::string&) override { return true; }
    bool commit(std::string& error) override;
    void discard() override;
    bool parallel() const override { return true; }

private:
    std::string file_name(int64_t index) const {
        return prefix_ + padded(index, slot_.digits) + suffix_;
    }

    VideoSettings s_;
    fs::path folder_;    // where the files go
    fs::path temporary_; // where they are written first
    std::string prefix_, suffix_;
    NumberSlot slot_;
    std::atomic<int64_t> count_{0}; // frames written: 0 .. count_-1 once all are in
    bool made_folder_ = false;
};

bool PngSink::start(const VideoSettings& settings, std::string& error) {
    s_ = settings;
    std::string name;
    if (!s_.path.empty() && s_.path.back() == '/') {
        folder_ = fs::path(s_.path);
        name = "%04d.png";
    } else {
        const fs::path p(s_.path);
        folder_ = p.has_parent_path() ? p.parent_path() : fs::path(".");
        name = p.filename().string();
        const std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : "";
        if (ext != ".png" && ext != ".PNG") name += ".png";
    }
    slot_ = find_slot(name);
    if (slot_.at == std::string::npos) {
        error = "'" + s_.path + "' has no %04d where the frame number goes";
        return false;
    }
    prefix_ = name.substr(0, slot_.at);
    suffix_ = name.substr(slot_.at + slot_.length);
    std::error_code ec;
    made_folder_ = fs::create_directories(folder_, ec);
    temporary_ = folder_ / (".frames-" + std::to_string(::getpid()) + "-" +
                            std::to_string(reinterpret_cast<uintptr_t>(this) & 0xffff) + ".tmp");
    if (ec || !fs::create_directory(temporary_, ec)) {
        error = "cannot write '" + s_.path + "': " + (ec ? ec.message() : "a folder is in the way");
        temporary_.clear();
        return false;
    }
    return true;
}

bool PngSink::write(int64_t index, const std::vector<uint8_t>& rgba, bool, std::string& error) {
    thread_local std::vector<uint8_t> straight;
    straight_alpha(rgba, s_.premultiplied, straight);
    const std::string path = (temporary_ / file_name(index)).string();
    if (tc_write_png(path.c_str(), s_.width, s_.height, straight.data()) != 0) {
        error = tc_last_error();
        // The temporary folder's name means nothing to the user: name the file asked for.
        if (const size_t at = error.find(path); at != std::string::npos)
            error.replace(at, path.size(), (folder_ / file_name(index)).string());
        return false;
    }
    int64_t seen = count_.load();
    while (seen < index + 1 && !count_.compare_exchange_weak(seen, index + 1)) {}
    return true;
}

bool PngSink::commit(std::string& error) {
    for (int64_t i = 0; i < count_; ++i) {
        const fs::path from = temporary_ / file_name(i), to = folder_ / file_name(i);
        if (::rename(from.c_str(), to.c_str()) != 0) {
            error = "cannot write '" + to.string() + "': " + std::strerror(errno);
            return false; // the frames moved so far are whole; the rest go with the folder
        }
    }
    std::error_code ec;
    fs::remove(temporary_, ec);
    temporary_.clear();
    made_folder_ = false;
    return true;
}

void PngSink::discard() {
    std::error_code ec;
    if (!temporary_.empty()) fs::remove_all(temporary_, ec);
    temporary_.clear();
    if (made_folder_) fs::remove(folder_, ec); // only when nothing else went in
    made_folder_ = false;
}

} // namespace

std::unique_ptr<FrameSink> make_png_sink() { return std::make_unique<PngSink>(); }

} // namespace hv
