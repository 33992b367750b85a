/*
 * Checks AudioClip::FromBytes against sounds that libsndfile writes during the test. Encode writes
 * samples to a temp file and hands back its bytes, so the decoder sees only memory, never a path.
 * WAV is lossless and is compared sample by sample, while Ogg Vorbis is held only to its format,
 * length and loudness. Input that cannot be used must come back as an error whose reason names the
 * stage that refused it.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "tests/support/TempDir.h"

namespace prelude {
namespace {

// Writes samples with libsndfile in the given container and reads the file's bytes back.
std::vector<std::uint8_t> Encode(int format, int channels, int rate, const std::vector<short>& samples, const std::filesystem::path& file) {
    // When writing, sf_open takes the rate, channel count and format from this struct; the other
    // fields start at zero.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    // ASSERT macros need a void function, so a failed open is recorded here and the next line
    // returns no bytes.
    EXPECT_NE(out, nullptr) << sf_strerror(nullptr);
    if (!out) return {};
    // The count is in frames, not samples: 2000 stereo samples are 1000 frames.
    sf_writef_short(out, samples.data(), sf_count_t(samples.size() / std::size_t(channels)));
    // Closing completes the header and flushes the data, so it must come before the file is read
    // back.
    sf_close(out);
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Values climb by 97 from -10000 and wrap before 10000: index 206 gives 9982, index 207 gives
// -9921. None repeats within 20000 samples, so swapped channels or a shifted frame would show in a
// comparison.
std::vector<short> Ramp(std::size_t count) {
    std::vector<short> s(count);
    for (std::size_t i = 0; i < count; ++i) s[i] = short((i * 97) % 20000 - 10000);
    return s;
}

TEST(AudioClip, WavDecodesToTheSamplesItHolds) {
    test::TempDir temp;
    auto samples = Ramp(2 * 1000);
    auto bytes = Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, samples, temp.path() / "ramp.wav");
    auto decoded = AudioClip::FromBytes(bytes, "ramp");
    ASSERT_TRUE(decoded) << decoded.error().Text();
    auto clip = *decoded;
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 22050);
    // samples() counts per channel, so the 2000 interleaved values make 1000.
    EXPECT_EQ(clip->samples(), 1000u);
    EXPECT_EQ(std::vector<short>(clip->data().begin(), clip->data().end()), samples);
    EXPECT_NEAR(clip->length(), 1000.0 / 22050, 1e-9);
}

TEST(AudioClip, OggVorbisDecodesToAsLongAClip) {
    test::TempDir temp;
    std::vector<short> tone(44100 / 2);
    // 0.06 radians a sample at 44100 Hz is a tone of about 421 Hz, with a peak of 8000.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = short(8000 * std::sin(double(i) * 0.06));
    auto bytes = Encode(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, tone, temp.path() / "tone.ogg");
    auto decoded = AudioClip::FromBytes(bytes, "tone");
    ASSERT_TRUE(decoded) << decoded.error().Text();
    auto clip = *decoded;
    EXPECT_EQ(clip->channels(), 1);
    // The length must match exactly even though the codec is lossy: no padding from the encoder's
    // blocks may remain.
    EXPECT_EQ(clip->samples(), tone.size());
    // Lossy, but the tone is still there.
    short peak = 0;
    for (short s : clip->data()) peak = std::max<short>(peak, short(std::abs(s)));
    // Three quarters of the 8000 that went in, which leaves room for coding loss but not for
    // silence.
    EXPECT_GT(peak, 6000);
}

TEST(AudioClip, BytesThatAreNoUsableSoundAreRefusedWithTheReason) {
    test::TempDir temp;
    auto wav = Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, Ramp(4000), temp.path() / "ok.wav");
    auto surround = Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 44100, Ramp(3 * 100), temp.path() / "three.wav");
    auto aiff = Encode(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 44100, Ramp(100), temp.path() / "ramp.aiff");
    // 30 bytes keep the RIFF and WAVE marks but end inside the header, so the input is taken for a
    // WAV and fails only when it is opened.
    std::vector<std::uint8_t> truncated(wav.begin(), wav.begin() + 30);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // The reasons follow the order of the checks: the container's leading bytes, then whether it
    // opens as sound, then the channel count. The AIFF is a valid sound that libsndfile itself
    // wrote, yet it is refused for its container.
    std::vector<Case> cases = {
        {"empty", {}, "neither a WAV nor an Ogg file"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!'}, "neither a WAV nor an Ogg file"},
        {"another kind of sound file", aiff, "neither a WAV nor an Ogg file"},
        {"an Ogg page of nothing", {'O', 'g', 'g', 'S', 0, 2, 0, 0}, "not a sound file"},
        {"a cut header", truncated, "not a sound file"},
        {"three channels", surround, "3 channels"},
    };
    for (auto& c : cases) {
        auto clip = AudioClip::FromBytes(c.bytes, "x");
        ASSERT_FALSE(clip) << c.what;
        EXPECT_NE(clip.error().reason.find(c.reason), std::string::npos) << c.what << ": " << clip.error().Text();
    }
}

}  // namespace
}  // namespace prelude
