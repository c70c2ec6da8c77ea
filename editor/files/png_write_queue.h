// png_write_queue.h — PNG files encoded and written on a worker thread, in the order they were
// handed over, while the caller draws the next picture: a run of stills then takes about as long
// as encoding them rather than drawing plus encoding. Pictures are written with tc_write_png, the
// one PNG writer of the program.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One picture handed over: written, or why not.
struct PngWriteResult {
    std::string path;
    std::string error; // "" when written
};

class PngWriteQueue {
public:
    // write() waits while `waiting` pictures (at least 1) wait beside the one being written,
    // which bounds the memory held to waiting + 1 pictures.
    explicit PngWriteQueue(size_t waiting = 1);
    // Writes every picture handed over, then ends the worker.
    ~PngWriteQueue();
    PngWriteQueue(const PngWriteQueue&) = delete;
    PngWriteQueue& operator=(const PngWriteQueue&) = delete;

    // Hands over width x height straight RGBA pixels, top row first, to be written at path.
    void write(std::string path, std::vector<uint8_t> rgba, int width, int height);
    // A picture that could not be made, reported in its place among the others.
    void fail(std::string path, std::string error);
    // The results not taken yet, in the order handed over; with wait, once everything handed
    // over is done.
    std::vector<PngWriteResult> take_results(bool wait);
    // A written picture's pixel memory, for the next picture (empty when there is none).
    std::vector<uint8_t> spare_pixels();

private:
    struct Job {
        PngWriteResult result;
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
    };
    void run();

    const size_t waiting_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::vector<PngWriteResult> results_;
    std::vector<uint8_t> spare_;
    size_t busy_ = 0; // jobs handed over and not yet done
    bool stopping_ = false;
    std::thread worker_; // last: starts once the rest is made
};
