// The client's sound outputs: a headless run records what its mixer produced, as long as the run's
// game time, and options it cannot use end the run before it starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/Preferences.h"
#include "tests/e2e/ClientRun.h"
#include "tests/e2e/DevServerProcess.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

namespace {

struct Wav {
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::size_t dataBytes = 0;
    std::vector<std::int16_t> samples;  // interleaved

    // The loudest sample between two times.
    int Peak(double from, double to) const {
        int peak = 0;
        auto begin = std::size_t(from * rate) * channels, end = std::min(samples.size(), std::size_t(to * rate) * channels);
        for (std::size_t i = begin; i < end; ++i) peak = std::max(peak, std::abs(int(samples[i])));
        return peak;
    }
};

// The fmt and data chunks of a RIFF WAVE file.
Wav ReadWav(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    Wav wav;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return wav;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (bytes.compare(at, 4, "fmt ") == 0 && at + 24 <= bytes.size()) {
            std::memcpy(&wav.channels, &bytes[at + 10], 2);
            std::memcpy(&wav.rate, &bytes[at + 12], 4);
            std::memcpy(&wav.bits, &bytes[at + 22], 2);
        }
        if (bytes.compare(at, 4, "data") == 0) {
            wav.dataBytes = std::min<std::size_t>(size, bytes.size() - at - 8);
            wav.samples.resize(wav.dataBytes / 2);
            std::memcpy(wav.samples.data(), &bytes[at + 8], wav.samples.size() * 2);
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

}  // namespace

TEST(PreludeAudio, AHeadlessRunRecordsAsMuchSoundAsGameTimePassed) {
    TempDir dir;
    auto out = dir / "sound" / "run.wav";  // its folder is made
    auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "10",
                          "--offline", "--audio-out", out.string()},
                         dir.path());
    EXPECT_EQ(run.exitCode, 4) << run.output;
    Wav wav = ReadWav(out);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.dataBytes, std::size_t(10 * 44100) * 4);  // 600 frames of 1/60 s
}

namespace {

// A first run of the demo to its login scene, recorded: when the login music started and the file.
struct LoginRun {
    double musicAt = -1;
    Wav wav;
};

LoginRun RunToLoginMusic(const std::filesystem::path& dir, const std::filesystem::path& data) {
    TempDir config;
    config.Write("server.json", R"({"version": {"error_code": "ok", "server_status": "normal", "resources_version": "1",
        "adrs_list": {"cdn_android": "127.0.0.1:${port}"}}})");
    DevServerProcess server({"--config", (config / "server.json").string(), "--static", DemoContentTree().string()});
    auto out = dir / "demo.wav";
    auto run = RunClient({"--package", DemoPackage().string(), "--data", data.string(), "--fast", "--max-seconds", "16", "--online",
                          "--network-setting", server.WriteNetworkSetting(config / "network.json").string(), "--audio-out", out.string()},
                         dir);
    EXPECT_EQ(run.exitCode, 4) << run.output;
    LoginRun login;
    for (auto& e : run.events)
        if (e.value("event", "") == "sound" && e.value("kind", "") == "bgm" && e.value("play", "") == "bundle_1/sound.bgm/login_loop")
            login.musicAt = e["t"].get<double>();
    login.wav = ReadWav(out);
    return login;
}

}  // namespace

TEST(PreludeAudio, TheDemosLoginSceneHasMusicInTheRecording) {
    TempDir dir;
    LoginRun run = RunToLoginMusic(dir.path(), dir / "data");
    ASSERT_GT(run.musicAt, 0) << "the login scene's music never started";
    ASSERT_EQ(run.wav.dataBytes, std::size_t(16 * 44100) * 4);
    EXPECT_EQ(run.wav.Peak(0, run.musicAt - 0.05), 0) << "sound before the music";
    EXPECT_GT(run.wav.Peak(run.musicAt, run.musicAt + 2), 3000) << "the music is not in the file";
}

TEST(PreludeAudio, AStoredMusicVolumeIsHeardInTheNextRun) {
    TempDir dir;
    LoginRun full = RunToLoginMusic(dir / "full", dir / "full-data");
    // A quieter music as the sound manager stores it, in the data folder of a new run.
    std::filesystem::create_directories(dir / "quiet-data");
    { Preferences(dir / "quiet-data" / "preferences.sqlite").SetFloat("bgm_volume", 0.25f); }
    LoginRun quiet = RunToLoginMusic(dir / "quiet", dir / "quiet-data");
    ASSERT_GT(full.musicAt, 0);
    ASSERT_GT(quiet.musicAt, 0);
    // Each window starts with the loop, so both hold the same music.
    double loud = full.wav.Peak(full.musicAt, full.musicAt + 4);
    EXPECT_NEAR(quiet.wav.Peak(quiet.musicAt, quiet.musicAt + 4) / loud, 0.25, 0.02);
}

TEST(PreludeAudio, SoundOptionsItCannotUseAreUsageErrors) {
    TempDir dir;
    dir.Write("file", "x");
    struct Row {
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<Row> rows = {
        {{"--audio", "speakers"}, "--audio"},
        {{"--audio-out", (dir / "file" / "run.wav").string()}, "--audio-out"},
    };
    for (auto& row : rows) {
        std::vector<std::string> args{"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "1"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        auto run = RunClient(args, dir / "run");
        EXPECT_EQ(run.exitCode, 2) << row.args[0];
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    }
}

TEST(PreludeAudio, ASoundCardOrNoneTheRunGoesOn) {
    TempDir dir;
    struct Row {
        const char* drivers;  // the OpenAL backends this run may use
        const char* logged;
    };
    // OpenAL's null backend is a device that mixes on its own thread and plays nowhere; a backend
    // that does not exist leaves no device at all.
    for (Row row : {Row{"null", "Audio: playing through"}, Row{"no-such-backend", "Audio: no sound card can be used; sound goes to the silent mixer"}}) {
        auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "8",
                              "--offline", "--audio", "device"},
                             dir / row.drivers, std::string("ALSOFT_DRIVERS=") + row.drivers);
        EXPECT_EQ(run.exitCode, 4) << run.output;
        EXPECT_NE(run.output.find(row.logged), std::string::npos) << row.drivers << ": " << run.output;
        EXPECT_TRUE(run.HasEvent("splash")) << row.drivers;
    }
}
