#pragma once
#include <condition_variable>
#include <cstddef>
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
// writes it, one write at a time, at most one every `kInterval` seconds, always with the newest
// record: a patch of thousands of bundles writes its record a few hundred times, not once a bundle.
// A kill loses the entries handed over since the last write that finished.
class DownloadRecordWriter {
public:
    static constexpr double kInterval = 2.0;

    DownloadRecordWriter();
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
    // The preferences it writes to; none before the first Post and after Discard.
    Preferences* preferences();
    // Record writes that reached the preferences.
    int writes();

private:
    void Run();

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
    int writes_ = 0;
    std::thread thread_;
};

}  // namespace prelude
