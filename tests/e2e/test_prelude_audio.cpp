// The client's sound outputs: a headless run records what its mixer produced, as long as the run's
// game time, with the demo's music and interface sounds where the road played them, and options
// it cannot use end the run before it starts.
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

    // The times at which sound louder than `threshold` starts after at least `quiet` seconds of
    // silence (the first sound counts too).
    std::vector<double> Onsets(int threshold = 600, double quiet = 0.05) const {
        std::vector<double> onsets;
        const std::size_t quietFrames = std::size_t(quiet * rate);
        std::size_t still = quietFrames;
        for (std::size_t f = 0; channels && f < samples.size() / channels; ++f) {
            bool loud = false;
            for (std::size_t c = 0; c < channels; ++c) loud = loud || std::abs(int(samples[f * channels + c])) > threshold;
            if (loud && still >= quietFrames) onsets.push_back(double(f) / rate);
            still = loud ? 0 : still + 1;
        }
        return onsets;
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

// A first run of the demo, recorded, against the demo's content server answering this resource
// version; "2" brings a patch, whose size question is answered with its download button.
struct DemoRun {
    ClientRun client;
    Wav wav;

    // When the first event with these fields came; -1 when none did.
    double At(const Json& fields) const {
        for (auto& e : client.events) {
            bool all = true;
            for (auto& [key, value] : fields.items()) all = all && e.contains(key) && e[key] == value;
            if (all) return e["t"].get<double>();
        }
        return -1;
    }
};

DemoRun RunDemo(const std::filesystem::path& dir, const std::filesystem::path& data, const std::string& resourcesVersion) {
    TempDir config;
    config.Write("server.json", R"({"version": {"error_code": "ok", "server_status": "normal", "resources_version": ")" + resourcesVersion +
                                    R"(", "adrs_list": {"cdn_android": "127.0.0.1:${port}"}}})");
    DevServerProcess server({"--config", (config / "server.json").string(), "--static", DemoContentTree().string()});
    auto out = dir / "demo.wav";
    DemoRun run;
    run.client = RunClient({"--package", DemoPackage().string(), "--data", data.string(), "--fast", "--max-seconds", "16", "--online",
                            "--network-setting", server.WriteNetworkSetting(config / "network.json").string(), "--audio-out", out.string(),
                            "--answer", "UI_UPDATE_FILE=1"},
                           dir);
    EXPECT_EQ(run.client.exitCode, 4) << run.client.output;
    run.wav = ReadWav(out);
    return run;
}

const Json kLoadingMusic = {{"event", "sound"}, {"kind", "bgm"}, {"play", "bundle_1/sound.bgm/loading_loop"}};
const Json kLoginMusic = {{"event", "sound"}, {"kind", "bgm"}, {"play", "bundle_1/sound.bgm/login_loop"}};

// A first run of the demo to its login scene, recorded: when the login music started and the file.
struct LoginRun {
    double musicAt = -1;
    double loadingMusicAt = -1;
    Wav wav;
};

LoginRun RunToLoginMusic(const std::filesystem::path& dir, const std::filesystem::path& data) {
    DemoRun run = RunDemo(dir, data, "1");
    return {run.At(kLoginMusic), run.At(kLoadingMusic), std::move(run.wav)};
}

}  // namespace

TEST(PreludeAudio, TheDemosLoginSceneHasMusicInTheRecording) {
    TempDir dir;
    LoginRun run = RunToLoginMusic(dir.path(), dir / "data");
    ASSERT_GT(run.musicAt, 0) << "the login scene's music never started";
    ASSERT_GT(run.loadingMusicAt, 0) << "the loading screen's music never started";
    ASSERT_LT(run.loadingMusicAt, run.musicAt);
    ASSERT_EQ(run.wav.dataBytes, std::size_t(16 * 44100) * 4);
    EXPECT_EQ(run.wav.Peak(0, run.loadingMusicAt - 0.05), 0) << "sound before the first music";
    EXPECT_GT(run.wav.Peak(run.musicAt, run.musicAt + 2), 3000) << "the music is not in the file";
}

TEST(PreludeAudio, ThePatchedRoadHasTheLoadingMusicAndAClickWhereTheDownloadWasConfirmed) {
    TempDir dir;
    DemoRun loud = RunDemo(dir / "loud", dir / "loud-data", "2");
    const Json pressed = {{"event", "press"}, {"id", "UI_UPDATE_FILE"}, {"button", 1}};
    const Json downloading = {{"event", "boot"}, {"stage", "download"}};
    const double musicAt = loud.At(kLoadingMusic), pressAt = loud.At(pressed), downloadAt = loud.At(downloading);
    ASSERT_GT(musicAt, 0) << "the loading screen's music never started";
    ASSERT_GT(pressAt, musicAt) << "the music starts after the size question is answered";
    ASSERT_GE(downloadAt, pressAt);
    EXPECT_EQ(loud.wav.Peak(0, musicAt - 0.05), 0) << "sound before the music";
    EXPECT_GT(loud.wav.Peak(musicAt, pressAt), 3000) << "the music is not in the file before the patch";

    // Without the music only the interface sounds are left: the one press is the one sound.
    std::filesystem::create_directories(dir / "quiet-data");
    { Preferences::Open(dir / "quiet-data" / "preferences.sqlite").value().SetFloat("bgm_volume", 0); }
    DemoRun quiet = RunDemo(dir / "quiet", dir / "quiet-data", "2");
    const double quietPressAt = quiet.At(pressed);
    ASSERT_GT(quietPressAt, 0) << quiet.client.output;
    EXPECT_GT(quiet.At({{"event", "sound"}, {"kind", "ui"}, {"play", "bundle_1/sound.ui/confirm"}}), 0);
    auto onsets = quiet.wav.Onsets();
    ASSERT_EQ(onsets.size(), 1u) << "one click, where the size question was answered";
    // The press is stamped with the frame it happened in; the mixer renders that frame after it.
    EXPECT_NEAR(onsets[0], quietPressAt, 0.1);
}

TEST(PreludeAudio, AStoredMusicVolumeIsHeardInTheNextRun) {
    TempDir dir;
    LoginRun full = RunToLoginMusic(dir / "full", dir / "full-data");
    // A quieter music as the sound manager stores it, in the data folder of a new run.
    std::filesystem::create_directories(dir / "quiet-data");
    { Preferences::Open(dir / "quiet-data" / "preferences.sqlite").value().SetFloat("bgm_volume", 0.25f); }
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
    for (Row row : {Row{"null", "Audio: playing through"}, Row{"no-such-backend", "no sound card; sound goes to the mixer"}}) {
        auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "8",
                              "--offline", "--audio", "device"},
                             dir / row.drivers, std::string("ALSOFT_DRIVERS=") + row.drivers);
        EXPECT_EQ(run.exitCode, 4) << run.output;
        EXPECT_NE(run.output.find(row.logged), std::string::npos) << row.drivers << ": " << run.output;
        EXPECT_TRUE(run.HasEvent("splash")) << row.drivers;
    }
}

// A machine without a sound card: one line says so, in place of the audio library's own errors.
TEST(PreludeAudio, WithoutASoundCardOneLineSaysSo) {
    TempDir dir;
    // ALSA with a card that is not there fails the way a machine without any does.
    auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "2",
                          "--offline", "--audio", "device"},
                         dir / "run", "ALSOFT_DRIVERS=alsa ALSA_CARD=99");
    EXPECT_EQ(run.exitCode, 4) << run.output;
    auto at = run.output.find("no sound card; sound goes to the mixer");
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("no sound card", at + 1), std::string::npos) << run.output;
    for (const char* noise : {"ALSA lib", "AL lib", "Out of Memory"}) EXPECT_EQ(run.output.find(noise), std::string::npos) << noise << "\n" << run.output;
}

// The mixer opens no sound server: a headless run leaves nothing of one under HOME or TMPDIR.
TEST(PreludeAudio, AHeadlessRunStartsNoSoundServerClient) {
    TempDir dir;
    for (std::string audio : {"", "--audio none"}) {
        SCOPED_TRACE(audio);
        auto home = dir / ("home" + std::to_string(audio.size()));
        auto tmp = dir / ("tmp" + std::to_string(audio.size()));
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(tmp);
        std::vector<std::string> args{"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "2",
                                      "--offline"};
        if (!audio.empty()) args.insert(args.end(), {"--audio", "none"});
        auto run = RunClient(args, dir / "run", "env -u ALSOFT_DRIVERS -u PULSE_SERVER HOME='" + home.string() + "' TMPDIR='" + tmp.string() + "'");
        EXPECT_EQ(run.exitCode, 4) << run.output;
        std::vector<std::string> left;
        for (auto& folder : {home, tmp})
            for (auto& entry : std::filesystem::recursive_directory_iterator(folder)) left.push_back(entry.path().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
}
