/*
 * Loads probe modules from bytes in memory, signed with a key pair made on the spot, and checks
 * both ends of the loader's contract. A good module must register its component type, supply its
 * scene and run in the world, and a crash inside a module must be reported under the module's
 * origin. The two parameterised suites cover refusals: one spoils the signature, key or image of a
 * good module, the other signs broken images correctly so that a later check has to stop them.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/crash/BuildId.h"
#include "engine/crash/CrashReport.h"
#include "engine/crash/CrashReporter.h"
#include "engine/crypto/Crypto.h"
#include "engine/json/JsonWriter.h"
#include "engine/module/CodeModule.h"
#include "tests/engine/module/CaseName.h"
#include "tests/harness/Harness.h"
#include "tests/support/CrashingChild.h"

namespace prelude {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a built variant as raw bytes, since the loader takes an image and not a path. A file that
// cannot be opened gives an empty image here, and the failure shows only in the test that loads
// it.
Bytes ProbeImage(const std::string& variant) {
    std::ifstream in(std::string(PROBE_MODULE_DIR) + "/probe_module_" + variant + ".so", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// An Ed25519 key pair, as the content tool's signing key and the client's verification key.
class SigningKey {
public:
    // Each object generates a new pair, so two SigningKey objects never stand for the same signer;
    // the rows below use that to sign with a foreign key.
    SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}
    Bytes Sign(const Bytes& message) const {
        Bytes signature(64);
        // In and out: the buffer's capacity going into EVP_DigestSign, the signature's size coming
        // back. An Ed25519 signature is 64 bytes.
        std::size_t length = signature.size();
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // The digest argument must be null because Ed25519 hashes the message itself; for the same
        // reason the message goes through the one-shot EVP_DigestSign, not through update calls.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_.get());
        EVP_DigestSign(ctx, signature.data(), &length, message.data(), message.size());
        EVP_MD_CTX_free(ctx);
        return signature;
    }
    std::string PublicHex() const {
        // A raw Ed25519 public key is 32 bytes, which makes 64 hex digits.
        Bytes raw(32);
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length);
        return ToHex(raw);
    }

private:
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_;
};

// Linux lists a mapping of a memory file in /proc/self/maps as "/memfd:" and the file's name. The
// search is for a substring, so a name also matches any longer name that starts with it; tests
// need names that are not prefixes of one another.
bool MappedFromMemory(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/memfd:" + name) != std::string::npos) return true;
    return false;
}

TEST(CodeModule, ASignedModuleRegistersItsTypesAndItsScenesRun) {
    test::Harness h;
    SigningKey key;
    Bytes image = ProbeImage("good");
    CodeModule::Refused refused{};
    auto module = CodeModule::Load("probe_good", image, key.Sign(image), key.PublicHex(), h.world(), refused);
    ASSERT_TRUE(module);
    EXPECT_EQ(module->name(), "probe_good");
    EXPECT_TRUE(MappedFromMemory("probe_good"));
    ASSERT_TRUE(ComponentRegistry::Find("ModuleProbe"));

    // No scene file is involved: the scene source that the module's entry point added to this
    // world answers to the name "probe". Loading the module therefore has to come first.
    ASSERT_TRUE(h.world().LoadScene("probe"));
    // The component's Start runs in this frame and emits the event that is read next.
    h.Step();
    auto probes = h.Events("probe");
    ASSERT_EQ(probes.size(), 1u);
    // The field's default is 0, so 42 can only have come from the module's scene document.
    EXPECT_EQ(probes[0]["answer"], 42);
}

// The memory file says nothing a symbolizer could use: the report names the bundle asset the
// module came from and the build id that finds its debug file.
TEST(CodeModule, ACrashInAModuleNamesItsOriginAndBuildId) {
    test::Harness h;
    SigningKey key;
    Bytes image = ProbeImage("crashes");
    auto folder = h.temp() / "reports";
    const std::string origin = "bundle_1/dlls.hotupdate/Probe.so";
    // The crash has to happen in a child process, because the fault kills whoever loads the
    // module. Only the child installs the crash handler; the parent reads the report from the
    // shared folder afterwards.
    int status = test::RunChild(h.temp() / "child-stderr.txt", [&] {
        // The exit codes tell the failures apart in the status printed below: 4 means the reporter
        // did not start (wait status 1024), 5 that the module returned (1280).
        if (!CrashReporter::Init("0a1b2c3d4e", folder)) _exit(4);
        CrashReporter::EnableExceptionHandler();
        CodeModule::Refused refused{};
        CodeModule::Load("probe_crashes", image, key.Sign(image), key.PublicHex(), h.world(), refused, origin);
        _exit(5);  // the entry point should not have come back
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    auto reports = StoredCrashReports(folder);
    ASSERT_EQ(reports.size(), 1u);
    auto report = ReadCrashReport(reports[0]);
    ASSERT_TRUE(report);
    ASSERT_FALSE(report->frames.empty());
    // The innermost frame is the probe's own faulting function, which is kept out of line so that
    // it has a frame in the module.
    EXPECT_EQ(report->frames[0].module, origin);
    const CrashModule* module = report->ModuleOf(report->frames[0]);
    ASSERT_TRUE(module);
    EXPECT_EQ(module->buildId, BuildIdOfImage(image));
    // Without this check, two empty ids would pass the comparison above; the search for the host's
    // id guards against the same thing.
    EXPECT_FALSE(module->buildId.empty());
    for (const auto& m : report->modules) EXPECT_EQ(m.name.find("memfd"), std::string::npos) << m.name;
    // The host's own frames carry its build id too.
    bool host = false;
    for (const auto& m : report->modules) host = host || (m.buildId == BuildIdOfFile("/proc/self/exe") && !m.buildId.empty());
    EXPECT_TRUE(host);
}

struct Refusal {
    std::string what;
    ModuleRefusal expected;
    // Gives the image, the signature and the key the loader is handed.
    std::function<void(Bytes& image, Bytes& signature, std::string& key)> spoil;
    // GoogleTest finds this by argument-dependent lookup and prints the description for a failing
    // row instead of the object's bytes.
    friend void PrintTo(const Refusal& row, std::ostream* os) { *os << row.what; }
};

class RefusedModuleTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedModuleTest, IsNotLoadedAndTheLogNamesItAndTheReason) {
    test::Harness h;
    SigningKey key, other;
    Bytes image = ProbeImage("good");
    Bytes signature = key.Sign(image);
    std::string publicKey = key.PublicHex();
    // Everything is valid up to here and each row spoils one part, so the refusal can be traced to
    // that part alone.
    GetParam().spoil(image, signature, publicKey);

    CodeModule::Refused refused{};
    EXPECT_FALSE(CodeModule::Load("probe_refused", image, signature, publicKey, h.world(), refused));
    EXPECT_EQ(refused.refusal, GetParam().expected) << GetParam().what << ": " << refused.reason;
    EXPECT_TRUE(Log::Contains("module probe_refused not loaded: " + refused.reason, LogLevel::Error));
    // These refusals come before the image is opened as a library, so no mapping under this name
    // may exist.
    EXPECT_FALSE(MappedFromMemory("probe_refused"));
}

// Each spoiled value stays close to a valid one: one flipped bit in the middle of the image, 63
// signature bytes instead of 64, one key digit replaced by "x" at the same length, or 63 hex
// digits instead of 64. Test names allow no spaces, so "no verification key" becomes
// "no_verification_key".
INSTANTIATE_TEST_SUITE_P(
    Signatures, RefusedModuleTest,
    ::testing::Values(
        Refusal{"unsigned", ModuleRefusal::Unsigned, [](Bytes&, Bytes& signature, std::string&) { signature.clear(); }},
        Refusal{"one byte altered after signing", ModuleRefusal::BadSignature,
                [](Bytes& image, Bytes&, std::string&) { image[image.size() / 2] ^= 0x01; }},
        Refusal{"signed with another key", ModuleRefusal::BadSignature,
                [](Bytes& image, Bytes& signature, std::string&) { signature = SigningKey().Sign(image); }},
        Refusal{"a truncated signature", ModuleRefusal::BadSignature, [](Bytes&, Bytes& signature, std::string&) { signature.resize(63); }},
        Refusal{"no verification key", ModuleRefusal::NoKey, [](Bytes&, Bytes&, std::string& key) { key.clear(); }},
        Refusal{"a key that is not hex", ModuleRefusal::NoKey, [](Bytes&, Bytes&, std::string& key) { key.replace(0, 1, "x"); }},
        Refusal{"a key of the wrong length", ModuleRefusal::NoKey, [](Bytes&, Bytes&, std::string& key) { key.pop_back(); }}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return test::CaseName(info.param.what); });

struct Variant {
    std::string image;  // probe variant, or "" for bytes that are no library
    ModuleRefusal expected;
    friend void PrintTo(const Variant& row, std::ostream* os) { *os << row.image; }
};

class BrokenModuleTest : public ::testing::TestWithParam<Variant> {};

TEST_P(BrokenModuleTest, IsRefusedAfterItsSignatureVerified) {
    test::Harness h;
    SigningKey key;
    // An empty variant name selects seven bytes of plain text, which can be signed like any image
    // but not opened as a library.
    Bytes image = GetParam().image.empty() ? Bytes{'n', 'o', 't', ' ', 'E', 'L', 'F'} : ProbeImage(GetParam().image);
    CodeModule::Refused refused{};
    EXPECT_FALSE(CodeModule::Load("probe_" + GetParam().image, image, key.Sign(image), key.PublicHex(), h.world(), refused));
    EXPECT_EQ(refused.refusal, GetParam().expected) << refused.reason;
}

// The "abi" variant's entry point returns true, so only its exported version can get it refused.
// The "throws" row requires an exception from the entry point to end as a refusal and not reach
// the caller. An empty string is no valid test name, hence "not_elf".
INSTANTIATE_TEST_SUITE_P(Images, BrokenModuleTest,
                         ::testing::Values(Variant{"", ModuleRefusal::NotALibrary}, Variant{"abi", ModuleRefusal::AbiMismatch},
                                           Variant{"refuses", ModuleRefusal::EntryFailed}, Variant{"throws", ModuleRefusal::EntryFailed}),
                         [](const ::testing::TestParamInfo<Variant>& info) { return info.param.image.empty() ? std::string("not_elf") : info.param.image; });

// A refused module that was opened stays mapped; a later module must still be loaded as itself,
// not be answered with the refused one that the same descriptor path once named.
TEST(CodeModule, AModuleLoadedAfterARefusedOneIsItself) {
    test::Harness h;
    SigningKey key;
    CodeModule::Refused refused{};
    Bytes wrongAbi = ProbeImage("abi");
    // The signature is valid, so this module gets as far as being opened before its version is
    // refused, which is the state the second load has to cope with.
    ASSERT_FALSE(CodeModule::Load("probe_abi", wrongAbi, key.Sign(wrongAbi), key.PublicHex(), h.world(), refused));
    Bytes good = ProbeImage("good");
    EXPECT_TRUE(CodeModule::Load("probe_after", good, key.Sign(good), key.PublicHex(), h.world(), refused)) << refused.reason;
}

}  // namespace
}  // namespace prelude
