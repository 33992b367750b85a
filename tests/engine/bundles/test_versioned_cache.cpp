#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "engine/bundles/FileReplace.h"
#include "engine/bundles/VersionedBundleCache.h"
#include "engine/crypto/Crypto.h"
#include "tests/engine/bundles/BundleFixture.h"

namespace prelude::test {
namespace {

class VersionedCacheTest : public ::testing::Test {
protected:
    Harness h;
    // Declared after the harness, whose temporary folder it needs when it is constructed.
    VersionedBundleCache cache{h.temp() / "cache"};

    std::vector<std::uint8_t> BundleBytes(const std::string& text) {
        AssetBundleWriter writer("ui.common");
        EXPECT_TRUE(writer.Add("t", AssetType::Text, Bytes(text)));
        EXPECT_TRUE(writer.Write(h.temp() / "b"));
        return ReadAll(h.temp() / "b");
    }
};

TEST_F(VersionedCacheTest, KeepsABundleUnderItsNameAndHash) {
    auto bytes = BundleBytes("v1");
    auto hash = Sha256Hex(bytes);
    EXPECT_FALSE(cache.IsCached("ui.common", hash));
    auto stored = cache.Store("ui.common", hash, bytes);
    ASSERT_TRUE(stored) << stored.error().Text();
    EXPECT_TRUE(cache.IsCached("ui.common", hash));
    auto bundle = cache.Load("ui.common", hash);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("t", AssetType::Text)->text, "v1");
}

TEST_F(VersionedCacheTest, ANewVersionReplacesTheOld) {
    auto v1 = BundleBytes("v1"), v2 = BundleBytes("v2");
    ASSERT_TRUE(cache.Store("ui.common", Sha256Hex(v1), v1));
    ASSERT_TRUE(cache.Store("ui.common", Sha256Hex(v2), v2));
    EXPECT_FALSE(cache.IsCached("ui.common", Sha256Hex(v1)));
    EXPECT_TRUE(cache.IsCached("ui.common", Sha256Hex(v2)));
}

TEST_F(VersionedCacheTest, RefusesBytesOfAnotherHashAndUnsafeNames) {
    auto bytes = BundleBytes("v1");
    auto hash = Sha256Hex(bytes);
    const std::string otherHash = Sha256Hex(BundleBytes("other"));
    auto mismatch = cache.Store("ui.common", otherHash, bytes);
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().file, (cache.root() / "ui.common" / otherHash).string());
    EXPECT_EQ(mismatch.error().reason, "the bytes of 'ui.common' do not have the hash " + otherHash);
    for (std::string name : {"../escape", "a/b", "..", ""}) {
        auto unsafe = cache.Store(name, hash, bytes);
        ASSERT_FALSE(unsafe) << name;
        EXPECT_EQ(unsafe.error().file, cache.root().string()) << "an unsafe name is no file: the cache folder is named";
        EXPECT_NE(unsafe.error().reason.find("cannot be a cached file name"), std::string::npos) << unsafe.error().Text();
    }
    EXPECT_FALSE(cache.Store("ui.common", "../" + hash.substr(3), bytes));
    EXPECT_FALSE(cache.Load("ui.common", hash));
}

TEST_F(VersionedCacheTest, AFailedWriteKeepsTheOldVersionAndLeavesNoPartialFile) {
    auto v1 = BundleBytes("v1"), v2 = BundleBytes("v2");
    ASSERT_TRUE(cache.Store("ui.common", Sha256Hex(v1), v1));
    // A folder where the new version's file would go: the rename over it fails.
    auto blocked = cache.root() / "ui.common" / Sha256Hex(v2);
    std::filesystem::create_directories(blocked / "inside");
    auto failed = cache.Store("ui.common", Sha256Hex(v2), v2);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().file, blocked.string()) << failed.error().Text();
    EXPECT_TRUE(cache.IsCached("ui.common", Sha256Hex(v1)));
    EXPECT_FALSE(std::filesystem::exists(PartialFileOf(blocked)));
}

// The hash and the flushed write run beside the frames: a write that waits (here into a pipe
// under the file's temporary name) holds back its download, not the frames.
TEST_F(VersionedCacheTest, AStoreThatWaitsHoldsBackItsDownloadNotTheFrames) {
    // Random bytes, more than a pipe holds, so the writer waits for its reader.
    std::string text(512 * 1024, '\0');
    std::mt19937 random(7);
    for (char& c : text) c = char(random());
    auto bytes = BundleBytes(text);
    auto hash = Sha256Hex(bytes);
    auto partial = PartialFileOf(cache.root() / "ui.common" / hash);
    std::filesystem::create_directories(partial.parent_path());
    ASSERT_EQ(mkfifo(partial.c_str(), 0600), 0);

    std::atomic<bool> writing = false;
    std::promise<void> release;
    std::thread reader([&partial, &writing, released = release.get_future()] {
        int fd = ::open(partial.c_str(), O_RDONLY);  // returns once the writer has opened the pipe
        writing = true;
        // A writer on the main thread would hold the frames all this time.
        released.wait_for(std::chrono::seconds(10));
        char buffer[65536];
        while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
        }
        if (fd >= 0) ::close(fd);
    });
    auto request = cache.Download("file://" + (h.temp() / "b").string(), "ui.common", hash);
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10); !writing && std::chrono::steady_clock::now() < until;) h.Step();
    ASSERT_TRUE(writing);
    h.Step(30);
    EXPECT_FALSE(request.isDone()) << "the frames went on while the bytes were written";

    // A pipe takes the bytes but not the flush: the download ends with the store's error.
    release.set_value();
    const bool done = h.RunUntilSettled([&] { return request.isDone(); }, 100);
    reader.join();
    ASSERT_TRUE(done);
    ASSERT_TRUE(request.error());
    EXPECT_NE(request.error()->find("cannot flush"), std::string::npos) << *request.error();
}

}  // namespace
}  // namespace prelude::test
