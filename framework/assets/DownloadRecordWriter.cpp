#include "framework/assets/DownloadRecordWriter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"

namespace prelude {

std::size_t AppendedEntries::From(const void* owner, const std::vector<AssetBundleHashData>& list) const {
    if (owner != owner_ || list.size() < count_) return 0;
    if (count_ > 0 && list[count_ - 1].name != lastName_) return 0;
    return count_;
}

void AppendedEntries::Seen(const void* owner, const std::vector<AssetBundleHashData>& list) {
    owner_ = owner;
    count_ = list.size();
    lastName_ = list.empty() ? std::string() : list.back().name;
}

namespace {

// What an entry adds to the bytes that pay for the record's next write: its bundle's size, and at
// least its own share of the record, so that a record of tiny bundles still grows by a fraction
// of itself between writes rather than never being written.
double PaidBytes(const AssetBundleHashData& e) {
    const double bundle = std::isfinite(e.fileSize) && e.fileSize > 0 ? double(e.fileSize) * 1048576.0 : 0.0;
    constexpr double kEntryFrame = 48;  // {"name":"","hash":"","fileSize":0.02} and its comma
    return std::max(bundle, double(e.name.size() + e.hash.size()) + kEntryFrame);
}

}  // namespace

DownloadRecordWriter::DownloadRecordWriter(double interval) : interval_(interval) {}

DownloadRecordWriter::~DownloadRecordWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DownloadRecordWriter::Post(Preferences& preferences, const std::string& key, const void* owner,
                                const std::vector<AssetBundleHashData>& list) {
    // The thread starts with the first record to write: a run that patches nothing has none.
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    std::size_t from = posted_.From(owner, list);
    bool becameDue = false;
    {
        std::lock_guard lock(mutex_);
        const bool wasDue = Due();
        if (from == 0 || preferences_ != &preferences || key_ != key) {
            restart_ = true;
            incoming_.clear();
            owed_ = 0;
            from = 0;
        }
        preferences_ = &preferences;
        key_ = key;
        for (auto e = list.begin() + std::ptrdiff_t(from); e != list.end(); ++e) owed_ += PaidBytes(*e);
        incoming_.insert(incoming_.end(), list.begin() + std::ptrdiff_t(from), list.end());
        pending_ = true;
        becameDue = !wasDue && Due();
    }
    posted_.Seen(owner, list);
    // The thread waits for a write to become due; one that waits out its interval takes the
    // newest entries when it ends. Waking it for every bundle would cost the frame its turn on the
    // CPU each time.
    if (becameDue) wake_.notify_all();
}

void DownloadRecordWriter::Discard() {
    std::unique_lock lock(mutex_);
    pending_ = false;
    incoming_.clear();
    owed_ = 0;
    restart_ = true;
    settled_.wait(lock, [this] { return !writing_; });
    preferences_ = nullptr;
    posted_ = {};
}

void DownloadRecordWriter::Flush() {
    std::unique_lock lock(mutex_);
    hurry_ = true;
    wake_.notify_all();
    settled_.wait(lock, [this] { return !writing_ && !pending_; });
    hurry_ = false;
}

void DownloadRecordWriter::Settle() {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [this] { return !writing_ && !Due(); });
}

bool DownloadRecordWriter::Due() const { return pending_ && (restart_ || owed_ >= kSpacing * double(stored_)); }

Preferences* DownloadRecordWriter::preferences() {
    std::lock_guard lock(mutex_);
    return preferences_;
}

int DownloadRecordWriter::writes() {
    std::lock_guard lock(mutex_);
    return writes_;
}

std::uint64_t DownloadRecordWriter::bytesWritten() {
    std::lock_guard lock(mutex_);
    return bytesWritten_;
}

void DownloadRecordWriter::Run() {
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval_));
    // The record as this thread last wrote it: the entries' JSON, joined, grown by what comes in.
    std::string entries;
    std::size_t count = 0;
    Clock::time_point last = Clock::now() - interval;
    std::unique_lock lock(mutex_);
    for (;;) {
        // The end and a flush write whatever is pending, due or not.
        wake_.wait(lock, [this] { return (stop_ && !pending_) || (pending_ && (stop_ || hurry_ || Due())); });
        if (!pending_) return;
        // Later bundles join the same write while the interval runs; a flush or the end cuts it short.
        wake_.wait_until(lock, last + interval, [this] { return stop_ || hurry_ || !pending_; });
        if (!pending_) continue;
        if (restart_) {
            entries.clear();
            count = 0;
            restart_ = false;
        }
        std::vector<AssetBundleHashData> added = std::move(incoming_);
        incoming_.clear();
        owed_ = 0;
        Preferences* preferences = preferences_;
        std::string key = key_;
        pending_ = false;
        writing_ = true;
        lock.unlock();

        for (auto& e : added) {
            if (count++ > 0) entries += ',';
            entries += LoadedBundleData::EntryJson(e);
        }
        last = Clock::now();
        const std::string record = LoadedBundleData::ListJson(entries);
        try {
            preferences->SetString(key, record);
        } catch (const std::exception& e) {
            // The record only saves work: a patch whose record is not stored fetches those bundles again.
            Log::Error(fmt::format("the download record \"{}\" was not stored: {}", key, e.what()));
        }

        lock.lock();
        writing_ = false;
        stored_ = record.size();
        bytesWritten_ += record.size();
        ++writes_;
        settled_.notify_all();
    }
}

}  // namespace prelude
