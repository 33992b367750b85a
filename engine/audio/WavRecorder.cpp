/*
 * Opens a 16-bit WAV file and feeds it from a writer thread. Append queues samples under the
 * mutex, Run takes the whole queue and writes it unlocked, and Flush waits until the written count
 * reaches the appended one.
 */
#include "engine/audio/WavRecorder.h"

#include <sndfile.h>

namespace prelude {

Result<std::unique_ptr<WavRecorder>> WavRecorder::Open(const std::filesystem::path& file, int frequency, int channels) {
    SF_INFO info{};
    info.samplerate = frequency;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out) return Error{file.string(), "", sf_strerror(nullptr)};
    sf_command(out, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    // Samples beyond full scale are clamped to the 16-bit limits instead of wrapping round.
    sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::unique_ptr<WavRecorder>(new WavRecorder(out, channels));
}

// thread_ is the last member declared, so the mutex, queue and counters exist before Run starts.
WavRecorder::WavRecorder(void* file, int channels) : file_(file), channels_(channels), thread_([this] { Run(); }) {}

WavRecorder::~WavRecorder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sf_close(static_cast<SNDFILE*>(file_));
}

void WavRecorder::Append(const float* samples, std::size_t count) {
    {
        std::lock_guard lock(mutex_);
        queued_.insert(queued_.end(), samples, samples + count);
        appended_ += count;
    }
    wake_.notify_one();
}

void WavRecorder::Flush() {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [&] { return done_ == appended_; });
}

void WavRecorder::Run() {
    // Two buffers trade places: the frame fills one while this thread writes the other, and
    // both keep their capacity, so a steady recording allocates nothing.
    std::vector<float> writing;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
        // Stopping alone does not end the loop: samples still queued are written first.
        if (queued_.empty() && stopping_) return;
        writing.swap(queued_);
        lock.unlock();
        // The call counts frames, not samples: 2048 stereo samples are 1024 frames.
        sf_writef_float(static_cast<SNDFILE*>(file_), writing.data(), sf_count_t(writing.size() / std::size_t(channels_)));
        std::size_t count = writing.size();
        // Emptied before the next swap, or old samples would go back into queued_ and be written
        // again.
        writing.clear();
        lock.lock();
        done_ += count;
        written_.notify_all();
    }
}

}  // namespace prelude
