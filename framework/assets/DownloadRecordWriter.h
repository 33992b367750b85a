#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/assets/AssetBundleHashData.h"

namespace prelude {

class Preferences;

// Which entries of a list that grows only at its end are new since it was last looked at. A list
// that was replaced, emptied or rewritten (noticed by its owner, its length and its last entry)
// counts as new from its start.
class AppendedEntries {
public:
    // The position from which `list` holds entries not seen yet; 0 when it must be taken whole.
    std::size_t From(const void* owner, const std::vector<AssetBundleHashData>& list) const;
    void Seen(const void* owner, const std::vector<AssetBundleHashData>& list);

private:
    const void* owner_ = nullptr;
    std::size_t count_ = 0;
    std::string lastName_;
};

// Keeps the download record's preference up to date from a thread of its own. The main thread
// only hands over the entries added since its last call; the thread serialises the record and
// writes it, one write at a time, always with the newest record. A write waits until at least
// `kInterval` seconds have passed since the last one and until the bundles that joined the record
// since then hold `kSpacing` times the record's size: the record is rewritten whole, so spacing
// its writes by its size keeps the bytes written a small share of the bundles' bytes however many
// bundles are done. A kill loses the entries handed over since the last write that finished.
class DownloadRecordWriter {
public:
    static constexpr double kInterval = 2.0;
    static constexpr double kSpacing = 4.0;

    explicit DownloadRecordWriter(double interval = kInterval);
    ~DownloadRecordWriter();
    DownloadRecordWriter(const DownloadRecordWriter&) = delete;
    DownloadRecordWriter& operator=(const DownloadRecordWriter&) = delete;

    // Asks for `list` to be stored under `key` of `preferences`; costs the entries new since the
    // last call. `owner` tells one record from another.
    void Post(Preferences& preferences, const std::string& key, const void* owner, const std::vector<AssetBundleHashData>& list);
    // Forgets what is not written yet and waits for the write in flight: afterwards nothing this
    // writer was asked for reaches the preferences any more.
    void Discard();
    // Writes what is pending at once and waits for it.
    void Flush();
    // Waits until no write is due or in flight; entries waiting for more bundles stay pending.
    void Settle();
    // The preferences it writes to; none before the first Post and after Discard.
    Preferences* preferences();
    // Record writes that reached the preferences, and their bytes.
    int writes();
    std::uint64_t bytesWritten();

private:
    void Run();
    // Whether what is pending may be written (the interval aside); under the lock.
    bool Due() const;

    AppendedEntries posted_;  // main thread only

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_;
    Preferences* preferences_ = nullptr;
    std::string key_;
    std::vector<AssetBundleHashData> incoming_;
    bool restart_ = false;  // the next write starts the record afresh from `incoming_`
    bool pending_ = false;
    bool writing_ = false;
    bool hurry_ = false;
    bool stop_ = false;
    const double interval_;
    // Bytes of the bundles handed over since the last write, and the size of that write.
    double owed_ = 0;
    std::size_t stored_ = 0;
    int writes_ = 0;
    std::uint64_t bytesWritten_ = 0;
    std::thread thread_;
};

}  // namespace prelude
