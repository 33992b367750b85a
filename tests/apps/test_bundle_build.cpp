/*
 * Runs the bundle builder on small content folders in temporary directories and checks the files,
 * manifests, signatures, errors and depfiles it produces, then checks the inspection commands on
 * built output. Most tests follow one path: write sources and a description, build, then read the
 * result back from disk and compare it with the returned BuildResult or with literal values. Tests
 * that load a bundle back create a Harness first. Failures are checked by their exact wording, so
 * rewording a message in the tools means changing it here too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "apps/prelude-bundle/Depfile.h"
#include "apps/prelude-bundle/Inspect.h"
#include "apps/prelude-bundle/ModuleSigner.h"
#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/crypto/Crypto.h"
#include "engine/json/JsonWriter.h"
#include "tests/apps/ContentFixture.h"
#include "tests/harness/Harness.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;

// Keys are paths relative to the root, so two trees in different places compare equal when their
// files match. Only regular files are recorded, so an empty folder leaves no trace.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = *ReadTextFile(e.path());
    return files;
}

TEST(BundleBuild, TheSameSourcesGiveTheSameBytes) {
    ContentFolder content;
    content.Build("one");
    content.Build("two");
    auto one = Tree(content.temp / "one"), two = Tree(content.temp / "two");
    // Comparing the sizes first gives a readable failure when a file is missing, before the whole
    // contents are compared.
    EXPECT_EQ(one.size(), two.size());
    EXPECT_TRUE(one == two);
    // Two empty trees would also be equal, so this proves that the builds wrote something.
    EXPECT_TRUE(one.count("package/streaming/bundle_1/ui.common"));
}

TEST(BundleBuild, LaysOutThePackageAndTheContentServerTree) {
    ContentFolder content;
    auto result = content.Build("out");
    // The folder after the platform is the content version, here the 1 that ContentFolder
    // describes.
    auto server = content.temp / "out/server/android/1/bundle_1";
    EXPECT_EQ(result.serverFolder, server);
    std::vector<std::string> names;
    for (auto& e : result.snapshot.datas) names.push_back(e.name);
    // Bundles keep the order of the description, and the manifest's own bundle, bundle_1, comes
    // last.
    EXPECT_EQ(names, (std::vector<std::string>{"font.font", "ui.common", "table.strings", "art.hd", "art.sd", "bundle_1"}));
    for (auto& e : result.snapshot.datas) {
        EXPECT_EQ(e.hash, Sha256FileHex(server / e.name)) << e.name;
        // Sizes are recorded in MiB as a float, so the byte count is divided by 1048576 and
        // compared with a float's tolerance.
        EXPECT_FLOAT_EQ(e.fileSize, static_cast<float>(fs::file_size(server / e.name) / 1048576.0));
        // Every bundle goes into the streaming folder, whether or not its description says "ship".
        EXPECT_TRUE(fs::exists(result.packageRoot / "streaming/bundle_1" / e.name));
    }
    // The snapshot written to disk must parse back to the same entries that the build returned in
    // memory.
    auto snapshot = AssetBundleHashDataWrapper::Parse(*ReadTextFile(server / "assetHashSnapshot"));
    EXPECT_EQ(snapshot.version, 1);
    EXPECT_EQ(snapshot.datas, result.snapshot.datas);
    EXPECT_EQ(ReadTextFile(result.packageRoot / "streaming/bundle_1/assetHashSnapshot"), ReadTextFile(server / "assetHashSnapshot"));
    EXPECT_TRUE(fs::exists(result.packageRoot / "package.json"));
    // Only a bundle marked "ship" gets a second copy among the resources, with .bytes added to its
    // name: ui.common is marked, font.font isn't.
    EXPECT_EQ(ReadTextFile(result.packageRoot / "resources/GameAsset/bundle_1/ui.common.bytes"), ReadTextFile(server / "ui.common"));
    EXPECT_FALSE(fs::exists(result.packageRoot / "resources/GameAsset/bundle_1/font.font.bytes"));
}

TEST(BundleBuild, TheManifestHoldsHashesDependenciesFoundInTemplatesAndVariants) {
    Harness h;
    ContentFolder content;
    // This bundle declares one dependency and gains another through its template, since
    // dialog.json refers to "bundle_1/font.font/main".
    content.Describe(1, "bundle ui.main\n  depends table.strings\n  template main UI/dialog.json\n");
    auto result = content.Build("out");
    auto bundle = AssetBundle::LoadFromFile(result.serverFolder / "bundle_1");
    ASSERT_TRUE(bundle);
    auto manifest = bundle->LoadAsset<BundleManifest>(BundleManifest::kAssetName, AssetType::Manifest);
    ASSERT_TRUE(manifest);
    // ui.common declares no dependency at all, so font.font can only come from scanning its
    // template.
    EXPECT_EQ(manifest->GetDirectDependencies("ui.common"), (std::vector<std::string>{"font.font"}));
    // Declared dependencies come before those found in templates.
    EXPECT_EQ(manifest->GetDirectDependencies("ui.main"), (std::vector<std::string>{"table.strings", "font.font"}));
    EXPECT_EQ(manifest->GetAssetBundleHash("ui.common"), Sha256FileHex(result.serverFolder / "ui.common"));
    EXPECT_EQ(manifest->GetAllAssetBundlesWithVariant(), (std::vector<std::string>{"art.hd", "art.sd"}));
}

TEST(BundleBuild, CodeModulesCarryASignatureThatVerifiesWithThePublicKey) {
    Harness h;
    ContentFolder content;
    // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
    // the E of ELF would be read as one.
    content.temp.Write("src/modules/libgame.so", "\x7f" "ELF pretend module");
    content.Describe(1, "bundle dlls.hotupdate\n  code Game.Logic modules/libgame.so\n");
    auto made = bundletool::ModuleSigner::Generate(content.temp / "keys/module.key", content.temp / "keys/module.pub");
    ASSERT_TRUE(made) << made.error().Text();
    // Masking with all keeps just the permission bits; the private key must be readable and
    // writable by its owner and closed to everyone else.
    EXPECT_EQ(fs::status(content.temp / "keys/module.key").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The public key's path is new but the private key's is taken, and that alone must stop the
    // call: replacing the key would leave modules signed with the old one unverifiable by the new
    // public key.
    auto again = bundletool::ModuleSigner::Generate(content.temp / "keys/module.key", content.temp / "keys/other.pub");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().file, (content.temp / "keys/module.key").string());
    EXPECT_EQ(again.error().reason, "a key is already there; remove it first to make a new one");
    auto result = content.Build("out", content.temp / "keys/module.key");
    auto bundle = AssetBundle::LoadFromFile(result.serverFolder / "dlls.hotupdate");
    ASSERT_TRUE(bundle);
    auto module = bundle->ReadBytes("Game.Logic");
    // The signature is stored in the same bundle as an asset of its own, under the module's name
    // with .sig added.
    auto signature = bundle->ReadBytes("Game.Logic.sig");
    ASSERT_TRUE(module && signature);
    // An Ed25519 public key is 32 bytes, so its hex form is the first 64 characters; whatever
    // follows them in the file is cut off before decoding.
    auto publicKey = FromHex(ReadTextFile(content.temp / "keys/module.pub")->substr(0, 64));
    EXPECT_TRUE(VerifyEd25519(*module, *signature, publicKey));
    (*module)[0] ^= 1;
    // A single flipped bit in the module must be enough to make the unchanged signature fail.
    EXPECT_FALSE(VerifyEd25519(*module, *signature, publicKey));
}

TEST(BundleBuild, ASigningKeyThatCannotBeUsedIsRefusedNamingTheFile) {
    TempDir temp;
    temp.Write("module.pub", "not a private key\n");
    // The first file doesn't exist and the second exists but holds no key, so reading and parsing
    // failures are told apart.
    const std::pair<std::string, std::string> rows[] = {
        {"missing.key", "cannot be read"},
        {"module.pub", "not an Ed25519 private key in PEM form"},
    };
    for (const auto& [name, reason] : rows) {
        auto signer = bundletool::ModuleSigner::Load(temp / name);
        ASSERT_FALSE(signer) << name;
        EXPECT_EQ(signer.error().Text(), (temp / name).string() + ": " + reason);
    }
}

// One faulty description and the error it must give. The label also becomes the test's name, so it
// must be unique and made of letters, digits or underscores.
struct Mistake {
    std::string label;
    std::string extra;  // lines appended after line 18 of the description
    std::string message;
};

// GoogleTest finds this overload through the argument's namespace and prints the label instead of
// the raw bytes of the struct.
void PrintTo(const Mistake& m, std::ostream* os) { *os << m.label; }

class ContentMistakes : public ::testing::TestWithParam<Mistake> {};

// Each case builds the ordinary content plus its own extra lines, so those lines must be the sole
// cause of the failure. The spoilt files below are written for every case, but they matter only
// where a case names them.
TEST_P(ContentMistakes, NameTheDescriptionAndTheLine) {
    ContentFolder content;
    // The text stops after 9 characters, which is why the BadJson case expects an error at offset
    // 9, column 10.
    content.temp.Write("src/broken.json", "{\"name\": ");
    content.temp.Write("src/broken.png", "not a png");
    auto huge = EncodePng(Image(1, 1));
    // A PNG header holds the width in bytes 16 to 19 and the height in bytes 20 to 23, high byte
    // first, so 0x2000 gives 8192. At four bytes a pixel that is 256 MiB. The header's checksum is
    // left as it was, so the case relies on the size being judged before the checksum.
    huge[18] = 0x20, huge[19] = 0x00, huge[22] = 0x20, huge[23] = 0x00;  // 8192 x 8192, as the header says
    content.temp.Write("src/huge.png", std::string(huge.begin(), huge.end()));
    // Well-formed JSON whose only fault is a reference to a bundle that no description defines.
    content.temp.Write("src/ref.json", R"({"name": "R", "components": [{"type": "X", "asset": "bundle_1/ghost.bundle/x"}]})");
    content.Describe(1, GetParam().extra);
    auto built = content.TryBuild("out");
    ASSERT_FALSE(built) << "built";
    EXPECT_EQ(built.error().cause, bundletool::BuildError::Cause::Sources);
    EXPECT_EQ(built.error().file, content.description().string());
    // The full line has the form "path:line: reason", the path being that of the description even
    // when the fault lies in a file it names.
    EXPECT_EQ(bundletool::MistakeLine(built.error()), content.description().string() + ":" + GetParam().message);
}

// A fault in a statement is reported on that statement's line: a bad bundle name on 19, its first
// asset on 20, a repeated asset on 21. A dependency cycle or an unknown dependency is reported on
// the line that opens the bundle, 19, and not on the "depends" line below it. BadJson includes the
// JSON parser's own wording, so a change in that library can alter the expected text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentMistakes,
    ::testing::Values(
        Mistake{"UnknownType", "bundle x.y\n  hologram a hd.txt\n", "20: unknown statement or asset type 'hologram'"},
        Mistake{"BadBundleName", "bundle X.Y\n", "19: 'X.Y' is not a bundle name (category.name, lower case, no separators)"},
        Mistake{"NoCategory", "bundle plain\n", "19: 'plain' is not a bundle name (category.name, lower case, no separators)"},
        Mistake{"BundleTwice", "bundle ui.common\n", "19: bundle 'ui.common' is defined twice"},
        Mistake{"ManifestName", "bundle bundle_1\n", "19: 'bundle_1' is not a bundle name (category.name, lower case, no separators)"},
        Mistake{"AssetTwiceInAnyCase", "bundle x.y\n  text A hd.txt\n  text a sd.txt\n", "21: asset 'a' is already in bundle 'x.y'"},
        Mistake{"MissingFile", "bundle x.y\n  text a nothing.txt\n", "20: 'nothing.txt' does not exist"},
        Mistake{"ClimbsOut", "bundle x.y\n  text a ../src/hd.txt\n", "20: '../src/hd.txt' leaves the content folder"},
        Mistake{"Absolute", "bundle x.y\n  text a /etc/hostname\n", "20: '/etc/hostname' is absolute; files are named relative to the description"},
        Mistake{"WrongArity", "bundle x.y\n  text a\n", "20: expected \"TYPE NAME FILE\""},
        Mistake{"DependencyCycle", "bundle x.y\n  depends y.z\nbundle y.z\n  depends x.y\n", "19: bundles need each other in a cycle: x.y -> y.z -> x.y"},
        Mistake{"UnsafeAssetName", "bundle x.y\n  text a..b hd.txt\n", "20: asset 'a..b': not a safe file name"},
        Mistake{"UnknownDependency", "bundle x.y\n  depends ghost.bundle\n", "19: bundle 'x.y' depends on 'ghost.bundle', which is not built"},
        Mistake{"SecondVersion", "version 2\n", "19: a second \"version\" (the first is on line 2)"},
        Mistake{"BadJson", "bundle x.y\n  template t broken.json\n", "20: 'broken.json' is not valid JSON: JSON parse error at line 1, column 10 (offset 9): syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
        Mistake{"BadPng", "bundle x.y\n  texture t broken.png\n", "20: 'broken.png' is not a readable PNG (it does not start as a PNG does)"},
        Mistake{"PngOverTheBudget", "bundle x.y\n  texture t huge.png\n",
                "20: 'huge.png' is 8192 x 8192 pixels, 256 MiB decoded, over the budget of 64 MiB for one picture"},
        Mistake{"BadSound", "bundle x.y\n  audio s broken.png\n", "20: 'broken.png' is not a sound the client plays: neither a WAV nor an Ogg file"},
        Mistake{"ReferenceToUnbuiltBundle", "bundle x.y\n  template t ref.json\n", "20: 'ref.json' refers to bundle 'ghost.bundle', which this build does not make"}),
    [](const auto& info) { return info.param.label; });

TEST(BundleBuild, IncludedDescriptionsAndPatchesMakeASecondVersion) {
    Harness h;
    ContentFolder content;
    content.temp.Write("src/common.bundles", "bundle art.hd\n  text quality hd.txt\n  text other sd.txt\n");
    // The include must come before the patch, since a patch changes a bundle that is already
    // defined.
    content.temp.Write("src/v2.bundles", "version 2\ninclude common.bundles\npatch art.hd\n  text quality sd.txt\n");
    bundletool::BuildOptions options;
    options.description = content.temp / "src/v2.bundles";
    options.out = content.temp / "v2";
    auto result = bundletool::Build(options).value();
    auto bundle = AssetBundle::LoadFromFile(result.serverFolder / "art.hd");
    ASSERT_TRUE(bundle);
    // The patched asset keeps its place in the order, and the asset the patch doesn't mention
    // stays.
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"quality", "other"}));
    // "low" is the content of sd.txt, so the patch has replaced the file that the included
    // description gave.
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("quality", AssetType::Text)->text, "low");
    EXPECT_EQ(result.serverFolder, content.temp / "v2/server/android/2/bundle_1");

    // The same options are used again with the third line of the included file spoilt; the error
    // must count lines within that file and not within the one that includes it.
    content.temp.Write("src/common.bundles", "bundle art.hd\n  text quality hd.txt\n  hologram x hd.txt\n");
    auto included = bundletool::Build(options);
    ASSERT_FALSE(included);
    EXPECT_EQ(included.error().file, (content.temp / "src/common.bundles").string()) << "the included description is named";
    EXPECT_EQ(included.error().place, "3");
    EXPECT_EQ(included.error().reason, "unknown statement or asset type 'hologram'");
    content.temp.Write("src/v2.bundles", "version 2\npatch art.hd\n");
    auto unpatched = bundletool::Build(options);
    ASSERT_FALSE(unpatched);
    EXPECT_EQ(bundletool::MistakeLine(unpatched.error()), (content.temp / "src/v2.bundles").string() + ":2: bundle 'art.hd' is not defined before this patch");
}

// The content server also serves its newest version without a version folder:
// <server>/android/bundle_1/. An older version built later leaves it alone.
TEST(BundleBuild, TheNewestVersionIsAlsoPublishedWithoutItsVersion) {
    ContentFolder content;
    bundletool::BuildOptions options;
    options.description = content.description();
    options.out = content.temp / "v1";
    // Both versions publish into this one server folder while each keeps its own output folder, so
    // the second build meets what the first one left.
    options.serverRoot = content.temp / "server";
    const fs::path newest = content.temp / "server/android/bundle_1";
    auto v1 = bundletool::Build(options).value();
    EXPECT_EQ(v1.newestFolder, newest);
    EXPECT_TRUE(Tree(newest) == Tree(v1.serverFolder));

    // Changing a source file as well as the version makes a bundle's bytes differ, so a stale copy
    // in the newest folder would show.
    content.temp.Write("src/hd.txt", "sharper");
    content.Describe(2, "");
    options.out = content.temp / "v2";
    auto v2 = bundletool::Build(options).value();
    EXPECT_EQ(v2.newestFolder, newest);
    // The folder must match version 2 exactly, which also means that nothing of version 1 may
    // linger in it.
    EXPECT_TRUE(Tree(newest) == Tree(v2.serverFolder));
    EXPECT_EQ(AssetBundleHashDataWrapper::Parse(*ReadTextFile(newest / "assetHashSnapshot")).version, 2);

    content.Describe(1, "");
    options.out = content.temp / "v1-again";
    // An empty newestFolder is how the result tells that this build was not published as the
    // newest.
    EXPECT_TRUE(bundletool::Build(options).value().newestFolder.empty());
    EXPECT_TRUE(Tree(newest) == Tree(v2.serverFolder));
    // No folder with the .partial suffix may be left beside the published one.
    EXPECT_FALSE(fs::exists(content.temp / "server/android/bundle_1.partial"));
}

TEST(BundleBuild, OutputThatCannotBeWrittenIsNoMistakeInTheSources) {
    ContentFolder content;
    // A regular file stands where the output folder should go, so nothing can be created beneath
    // it.
    content.temp.Write("taken", "a file, not a folder");
    bundletool::BuildOptions options;
    options.description = content.description();
    options.out = content.temp / "taken";
    auto built = bundletool::Build(options);
    ASSERT_FALSE(built);
    // The sources are sound, so the cause must be Output; the test of faulty descriptions expects
    // Sources.
    EXPECT_EQ(built.error().cause, bundletool::BuildError::Cause::Output);
    // Only the start of the path is compared, because the error may name something below the
    // output folder.
    EXPECT_TRUE(built.error().file.starts_with((content.temp / "taken").string())) << built.error().Text();
    // Writing a depfile beneath the same regular file must fail too, and the error names the
    // depfile itself.
    auto depfile = bundletool::WriteDepfile(content.temp / "taken" / "x.d", "target", {});
    ASSERT_FALSE(depfile);
    EXPECT_EQ(depfile.error().file, (content.temp / "taken" / "x.d").string());
}

// Make's depfile form read back: the target, then every prerequisite with its escapes undone.
std::vector<std::string> DepfileWords(const std::string& text) {
    // The list starts with one empty word so that back() is valid from the first character on.
    std::vector<std::string> words{""};
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') words.back() += text[++i];
        else if (c == '$' && i + 1 < text.size() && text[i + 1] == '$') words.back() += text[++i];
        else if (c == ' ' || c == '\n' || c == '\\') {
            // A new word opens only after a word that has text, so a run of separators adds no
            // empty words.
            if (!words.back().empty()) words.emplace_back();
        } else words.back() += c;
    }
    // A separator at the end of the text leaves an empty last word, which is not a prerequisite.
    if (words.back().empty()) words.pop_back();
    return words;
}

TEST(BundleBuild, TheDepfileNamesEveryFileTheBuildReadAndNoOther) {
    TempDir temp;
    // A folder whose name make would misread unless escaped.
    const std::string src = "my game #1 $x/";
    temp.Write(src + "common.bundles", "bundle art.hd\n  text quality hd.txt\n  text other sd.txt\n");
    temp.Write(src + "hd.txt", "high");
    temp.Write(src + "sd.txt", "low");
    temp.Write(src + "files/package.json", "{}");
    // A file in a nested folder shows whether the build reports what it finds below the first
    // level.
    temp.Write(src + "files/nested/deep.json", "{}");
    // The patch swaps hd.txt for sd.txt, so hd.txt is named in a description but has no part in
    // the result.
    temp.Write(src + "v2.bundles", "version 2\nfiles files\ninclude common.bundles\npatch art.hd\n  text quality sd.txt\n");
    ASSERT_TRUE(bundletool::ModuleSigner::Generate(temp / "module.key", temp / "module.pub"));
    bundletool::BuildOptions options;
    options.description = temp / (src + "v2.bundles");
    options.out = temp / "v2";
    options.signingKey = temp / "module.key";
    auto result = bundletool::Build(options).value();
    ASSERT_TRUE(bundletool::WriteDepfile(temp / "v2.d", result.packageSnapshot(), result.inputs));

    auto words = DepfileWords(*ReadTextFile(temp / "v2.d"));
    ASSERT_FALSE(words.empty());
    // The target is the package's snapshot, and the colon that make puts after a target stays
    // attached to it here.
    EXPECT_EQ(words[0], (temp / "v2/package/streaming/bundle_1/assetHashSnapshot").string() + ":");
    // A set makes the order of the prerequisites irrelevant; comparing it whole catches missing
    // and surplus files alike.
    std::set<std::string> read(words.begin() + 1, words.end());
    // The signing key counts as an input even though no description names it.
    std::set<std::string> expected{(temp / "module.key").string()};
    // The folders are listed beside their files because adding or removing a file changes the
    // folder's own timestamp, which lets make notice it.
    for (auto* file : {"v2.bundles", "common.bundles", "sd.txt", "files", "files/package.json", "files/nested", "files/nested/deep.json"})
        expected.insert((temp / (src + file)).string());
    EXPECT_EQ(read, expected) << "the asset the patch replaced (hd.txt) is not read";
}

// Version 1 of the test content, and version 2 with one variant changed.
struct TwoVersions {
    Harness h;
    ContentFolder content;
    // Members are initialised in the order they are declared, and this order matters: v1 must be
    // built before the initialiser of v2 rewrites the shared sources.
    bundletool::BuildResult v1 = content.Build("v1");
    bundletool::BuildResult v2 = [this] {
        content.temp.Write("src/hd.txt", "sharper");
        content.Describe(2, "");
        return content.Build("v2");
    }();
};

TEST(BundleInspect, DiffListsTheChangedBundlesAndTheirSize) {
    TwoVersions versions;
    auto& [h, content, v1, v2] = versions;
    std::ostringstream out, err;
    using bundletool::InspectFormat;
    // The older snapshot comes first; the direction shows in the "version 1 -> 2" line checked
    // below.
    ASSERT_TRUE(bundletool::DiffSnapshots(v1.serverFolder / "assetHashSnapshot", v2.serverFolder / "assetHashSnapshot", InspectFormat::Text,
                                          out, err))
        << err.str();
    auto changed = ChangedBundles(v1.snapshot, v2.snapshot, [](const std::string&) { return nullptr; });
    ASSERT_EQ(changed.size(), 2u);  // the variant and the manifest that lists its new hash
    EXPECT_EQ(changed[0].name, "art.hd");
    EXPECT_EQ(changed[1].name, "bundle_1");
    EXPECT_NE(out.str().find("version 1 -> 2: 2 bundles to download"), std::string::npos) << out.str();

    std::ostringstream listing;
    ASSERT_TRUE(bundletool::InspectBundle(v2.serverFolder / "ui.common", InspectFormat::Text, listing, err));
    // The assets appear in the order of the description, with the type padded so that the names
    // line up.
    EXPECT_EQ(listing.str(), "bundle ui.common (2 assets)\n  template  ui_common_dialog\n  texture   bg\n");
    // The file exists but is a bundle and not a snapshot, so reading it as one must fail.
    EXPECT_FALSE(bundletool::InspectSnapshot(v2.serverFolder / "ui.common", InspectFormat::Text, listing, err));
}

// Scripts read the same facts as one JSON document per command.
TEST(BundleInspect, JsonGivesTheSameFactsAsTheText) {
    TwoVersions versions;
    auto& [h, content, v1, v2] = versions;
    using bundletool::InspectFormat;
    auto json = [](const std::ostringstream& out) { return Json::parse(out.str()); };
    // Each command gets an output stream of its own, because the text of each is parsed as one
    // whole document.
    std::ostringstream bundle, snapshot, diff, err;
    ASSERT_TRUE(bundletool::InspectBundle(v2.serverFolder / "ui.common", InspectFormat::Json, bundle, err)) << err.str();
    // Parsed values are compared and not text, so spacing in the output makes no difference.
    EXPECT_EQ(json(bundle), Json::parse(R"({"bundle": "ui.common", "assets": [{"type": "template", "name": "ui_common_dialog"},
                                                                                {"type": "texture", "name": "bg"}]})"));

    ASSERT_TRUE(bundletool::InspectSnapshot(v2.serverFolder / "assetHashSnapshot", InspectFormat::Json, snapshot, err)) << err.str();
    Json s = json(snapshot);
    EXPECT_EQ(s["version"], 2);
    // The count is asserted before indexing, so the lines below can't reach past the end of the
    // list.
    ASSERT_EQ(s["bundles"].size(), v2.snapshot.datas.size());
    EXPECT_EQ(s["bundles"][0]["name"], v2.snapshot.datas[0].name);
    EXPECT_EQ(s["bundles"][0]["hash"], v2.snapshot.datas[0].hash);

    ASSERT_TRUE(bundletool::DiffSnapshots(v1.serverFolder / "assetHashSnapshot", v2.serverFolder / "assetHashSnapshot", InspectFormat::Json,
                                          diff, err))
        << err.str();
    Json d = json(diff);
    EXPECT_EQ(d["from"], 1);
    EXPECT_EQ(d["to"], 2);
    ASSERT_EQ(d["bundles"].size(), 2u);
    // These are the same two bundles, in the same order, that the text test finds through
    // ChangedBundles.
    EXPECT_EQ(d["bundles"][0]["name"], "art.hd");
    EXPECT_EQ(d["bundles"][1]["name"], "bundle_1");
}

}  // namespace
}  // namespace prelude::test
