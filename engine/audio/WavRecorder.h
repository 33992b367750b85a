#pragma once
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Result.h"

namespace prelude {

// Writes float samples into a 16-bit WAV file on a thread of its own, so that the frame that
// mixed them does not wait on the disk. The header follows every write, so a run that is killed
// still leaves a whole file.
class WavRecorder {
public:
    // Fails, naming the file, when it cannot be made.
    static Result<std::unique_ptr<WavRecorder>> Open(const std::filesystem::path& file, int frequency, int channels);
    // Writes what is still queued, then closes the file.
    ~WavRecorder();
    WavRecorder(const WavRecorder&) = delete;
    WavRecorder& operator=(const WavRecorder&) = delete;

    // Queues interleaved samples (whole frames).
    void Append(const float* samples, std::size_t count);
    // Waits until everything queued so far is in the file.
    void Flush();

private:
    WavRecorder(void* file, int channels);
    void Run();

    void* file_;  // SNDFILE*
    int channels_;
    std::mutex mutex_;
    std::condition_variable wake_, written_;
    std::vector<float> queued_;
    std::size_t appended_ = 0, done_ = 0;  // samples
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace prelude
