#include <gtest/gtest.h>

#include "engine/bundles/FileReplace.h"
#include "engine/bundles/VersionedBundleCache.h"
#include "engine/crypto/Crypto.h"
#include "tests/engine/bundles/BundleFixture.h"

namespace prelude::test {
namespace {

class VersionedCacheTest : public ::testing::Test {
protected:
    Harness h;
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
    std::string error;
    ASSERT_TRUE(cache.Store("ui.common", hash, bytes, error)) << error;
    EXPECT_TRUE(cache.IsCached("ui.common", hash));
    auto bundle = cache.Load("ui.common", hash);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("t", AssetType::Text)->text, "v1");
}

TEST_F(VersionedCacheTest, ANewVersionReplacesTheOld) {
    auto v1 = BundleBytes("v1"), v2 = BundleBytes("v2");
    std::string error;
    ASSERT_TRUE(cache.Store("ui.common", Sha256Hex(v1), v1, error));
    ASSERT_TRUE(cache.Store("ui.common", Sha256Hex(v2), v2, error));
    EXPECT_FALSE(cache.IsCached("ui.common", Sha256Hex(v1)));
    EXPECT_TRUE(cache.IsCached("ui.common", Sha256Hex(v2)));
}

TEST_F(VersionedCacheTest, RefusesBytesOfAnotherHashAndUnsafeNames) {
    auto bytes = BundleBytes("v1");
    auto hash = Sha256Hex(bytes);
    std::string error;
    EXPECT_FALSE(cache.Store("ui.common", Sha256Hex(BundleBytes("other")), bytes, error));
    EXPECT_NE(error.find("do not have the hash"), std::string::npos);
    for (std::string name : {"../escape", "a/b", "..", ""}) EXPECT_FALSE(cache.Store(name, hash, bytes, error)) << name;
    EXPECT_FALSE(cache.Store("ui.common", "../" + hash.substr(3), bytes, error));
    EXPECT_FALSE(cache.Load("ui.common", hash));
}

TEST_F(VersionedCacheTest, AFailedWriteKeepsTheOldVersionAndLeavesNoPartialFile) {
    auto v1 = BundleBytes("v1"), v2 = BundleBytes("v2");
    std::string error;
    ASSERT_TRUE(cache.Store("ui.common", Sha256Hex(v1), v1, error)) << error;
    // A folder where the new version's file would go: the rename over it fails.
    auto blocked = cache.root() / "ui.common" / Sha256Hex(v2);
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_FALSE(cache.Store("ui.common", Sha256Hex(v2), v2, error));
    EXPECT_NE(error.find(blocked.string()), std::string::npos) << error;
    EXPECT_TRUE(cache.IsCached("ui.common", Sha256Hex(v1)));
    EXPECT_FALSE(std::filesystem::exists(PartialFileOf(blocked)));
}

}  // namespace
}  // namespace prelude::test
