// video_writer.cpp — the frame queue and its workers in front of a frame sink.
#include "video_writer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "frame_sink.h"

extern "C" {
#include <libavutil/log.h>
}

namespace hv {

namespace {

struct Job {
    int64_t index = 0;
    VideoWriter::Frame frame;
    bool repeat = false;
};

} // namespace

struct VideoWriter::Impl {
    std::unique_ptr<FrameSink> sink;
    std::vector<std::thread> workers;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> queue;
    size_t capacity = 2;  // frames waiting at most: memory stays flat
    Frame last;           // the frame pushed before, to spot repeats
    int64_t pushed = 0;   // frames handed over
    int64_t written = 0;  // frames the sink took
    int running = 0;      // workers not yet returned
    bool closing = false; // no more frames come
    bool stop = false;    // cancelled: drop everything
    bool ended = false;   // the sink's end ran (or writing failed first)
    std::string error;    // the first failure

    void work();
    void fail(const std::string& why); // with the mutex held
};

void VideoWriter::Impl::fail(const std::string& why) {
    if (error.empty()) error = why;
    queue.clear();
    changed.notify_all();
}

void VideoWriter::Impl::work() {
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return stop || !queue.empty() || closing; });
        if (stop || queue.empty()) break;
        Job job = std::move(queue.front());
        queue.pop_front();
        changed.notify_all(); // room for the next frame
        lock.unlock();
        std::string why;
        const bool ok = sink->write(job.index, *job.frame, job.repeat, why);
        job.frame.reset(); // the pixels go before the next frame is waited for
        lock.lock();
        if (!ok)
            fail(why);
        else
            ++written;
    }
    // The last worker out ends the file, unless writing stopped early.
    if (--running == 0) {
        if (!stop && error.empty()) {
            lock.unlock();
            std::string why;
            const bool ok = sink->end(why);
            lock.lock();
            if (!ok) fail(why);
        }
        ended = true;
        changed.notify_all();
    }
}

VideoWriter::VideoWriter() : impl_(std::make_unique<Impl>()) {}

VideoWriter::~VideoWriter() { cancel(); }

bool VideoWriter::open(const VideoSettings& settings, std::string& error) {
    cancel();
    impl_ = std::make_unique<Impl>();
    Impl& m = *impl_;
    av_log_set_level(AV_LOG_ERROR); // the encoders' banners and statistics are not for users
    error = video_encoder_problem(settings.kind);
    if (!error.empty()) return false;
    m.sink = settings.kind == VideoKind::PngSequence ? make_png_sink() : make_ffmpeg_sink();
    if (!m.sink->start(settings, error)) {
        m.sink->discard();
        m.sink.reset();
        return false;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int count = m.sink->parallel()
                              ? static_cast<int>(settings.threads > 0 ? settings.threads : cores)
                              : 1;
    m.capacity = size_t(count) + 1;
    m.running = count;
    for (int i = 0; i < count; ++i) m.workers.emplace_back([&m] { m.work(); });
    return true;
}

bool VideoWriter::push(Frame frame) {
    Impl& m = *impl_;
    std::unique_lock lock(m.mutex);
    if (!m.sink || m.closing) return false;
    m.changed.wait(lock, [&] { return m.queue.size() < m.capacity || !m.error.empty(); });
    if (!m.error.empty()) return false;
    const bool repeat = frame && frame == m.last;
    m.last = frame;
    m.queue.push_back(Job{m.pushed++, std::move(frame), repeat});
    m.changed.notify_all();
    return true;
}

bool VideoWriter::has_room() const {
    const Impl& m = *impl_;
    std::lock_guard lock(m.mutex);
    return m.queue.size() < m.capacity || !m.error.empty();
}

void VideoWriter::close() {
    Impl& m = *impl_;
    std::lock_guard lock(m.mutex);
    m.closing = true;
    m.last.reset();
    m.changed.notify_all();
}

VideoProgress VideoWriter::progress() const {
    const Impl& m = *impl_;
    std::lock_guard lock(m.mutex);
    return VideoProgress{m.written, m.ended || !m.error.empty()};
}

bool VideoWriter::finish(std::string& error) {
    Impl& m = *impl_;
    if (!m.sink) {
        error = m.error.empty() ? "the video was not opened" : m.error;
        return false;
    }
    close();
    for (std::thread& t : m.workers) t.join();
    m.workers.clear();
    error = m.error;
    if (error.empty() && m.sink->commit(error)) {
        m.sink.reset();
        return true;
    }
    m.sink->discard();
    m.sink.reset();
    return false;
}

void VideoWriter::cancel() {
    if (!impl_) return;
    Impl& m = *impl_;
    {
        std::lock_guard lock(m.mutex);
        m.stop = true;
        m.queue.clear();
        m.last.reset();
        m.changed.notify_all();
    }
    for (std::thread& t : m.workers) t.join();
    m.workers.clear();
    if (m.sink) m.sink->discard();
    m.sink.reset();
}

} // namespace hv
