/*
 * Tests the plain string rules for bundle names: which may be used as file names, how they are
 * lowered and how an asset key is split. None of it touches the disk.
 */
#include <gtest/gtest.h>

#include "engine/bundles/BundleNames.h"

namespace prelude {
namespace {

TEST(BundleNames, OnlySafeNamesMayBecomeFileNames) {
    struct Row {
        std::string name;
        bool safe;
    };
    // A single dot inside a name is fine, but two in a row are refused even in a..b, where they
    // climb nowhere. The name with a NUL is built with its length of 7, because a plain literal
    // would end at the NUL and arrive as the harmless "model".
    for (const Row& row : std::vector<Row>{{"model.common", true},
                                           {"dlls.hotupdate", true},
                                           {"assetHashSnapshot", true},
                                           {"ui.movie_intro", true},
                                           {"", false},
                                           {".", false},
                                           {"..", false},
                                           {"a..b", false},
                                           {"../model.common", false},
                                           {"sub/model.common", false},
                                           {"/etc/passwd", false},
                                           {"sub\\model.common", false},
                                           {"C:model.common", false},
                                           {std::string("model\0x", 7), false},
                                           {"model\ncommon", false},
                                           {"model\x7f", false}})
        EXPECT_EQ(IsSafeBundleName(row.name), row.safe) << row.name;
}

TEST(BundleNames, LowerCaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(ToLowerAscii("Bundle_1/Model.Common/TActor"), "bundle_1/model.common/tactor");
    // Bytes outside ASCII pass through unchanged, so UTF-8 sequences stay whole and Ä keeps its
    // case.
    EXPECT_EQ(ToLowerAscii("字体Ä"), "字体Ä");
}

TEST(BundleNames, AnAssetKeyHasExactlyThreePieces) {
    auto parts = SplitAssetKey("bundle_1/model.common/TActor");
    ASSERT_TRUE(parts);
    EXPECT_EQ(*parts, (std::vector<std::string>{"bundle_1", "model.common", "TActor"}));
    // An empty piece still counts, so this key has three.
    EXPECT_EQ(SplitAssetKey("a//c"), (std::vector<std::string>{"a", "", "c"}));
    // The leading slash in the last key makes an empty first piece, which gives four.
    for (const char* key : {"", "a", "a/b", "a/b/c/d", "/a/b/c"}) EXPECT_FALSE(SplitAssetKey(key)) << key;
}

}  // namespace
}  // namespace prelude
