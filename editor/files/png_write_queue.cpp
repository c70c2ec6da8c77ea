// png_write_queue.cpp — the PNG writing worker.
#include "files/png_write_queue.h"

#include "title_core.h"

// waiting_ is at least 1, because with 0 the wait in write() could never end. worker_ is declared
// last, so the thread starts only once the mutex, queue and counters exist.
PngWriteQueue::PngWriteQueue(size_t waiting)
        : waiting_(waiting > 0 ? waiting : 1), worker_([this] { run(); }) {}

PngWriteQueue::~PngWriteQueue() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // stopping_ is set under the lock, so the worker's wait sees it. run() returns only when
        // jobs_ is empty, so join waits until every queued picture is written.
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void PngWriteQueue::write(std::string path, std::vector<uint8_t> rgba, int width, int height) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The job being written has already been popped, so this bounds held pixels to waiting_ queued
    // pictures plus the one in the worker.
    changed_.wait(lock, [&] { return jobs_.size() < waiting_; });
    jobs_.push_back(
            Job{PngWriteResult{std::move(path), std::string()}, std::move(rgba), width, height});
    // busy_ stays raised until the worker stores this job's result; take_results(true) waits for
    // it to reach 0.
    ++busy_;
    lock.unlock();
    changed_.notify_all();
}

void PngWriteQueue::fail(std::string path, std::string error) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A failure carries no pixels, so it does not wait for room. It still passes through the
    // worker, so its result lands in order among the written pictures.
    jobs_.push_back(Job{PngWriteResult{std::move(path), std::move(error)}, {}, 0, 0});
    ++busy_;
    lock.unlock();
    changed_.notify_all();
}

std::vector<PngWriteResult> PngWriteQueue::take_results(bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) changed_.wait(lock, [&] { return busy_ == 0; });
    std::vector<PngWriteResult> taken;
    taken.swap(results_);
    return taken;
}

std::vector<uint8_t> PngWriteQueue::spare_pixels() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> spare;
    // The swap leaves spare_ empty, so a buffer is never handed out twice.
    spare.swap(spare_);
    return spare;
}

void PngWriteQueue::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        // The queue is tested before stopping_, so jobs still queued at shutdown are written
        // first.
        if (jobs_.empty()) return; // stopping, with everything written
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        // This wakes a write() that is blocked on a full queue.
        changed_.notify_all(); // room for the next picture
        if (job.result.error.empty() &&
            tc_write_png(job.result.path.c_str(), job.width, job.height, job.rgba.data()) != 0)
            job.result.error = tc_last_error();
        lock.lock();
        results_.push_back(std::move(job.result));
        // Failed jobs have no pixels and leave the kept buffer as it is.
        if (!job.rgba.empty()) spare_ = std::move(job.rgba);
        --busy_;
        changed_.notify_all();
    }
}
