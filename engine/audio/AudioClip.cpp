/*
 * Decodes WAV and Ogg bytes held in memory into 16-bit samples through libsndfile. Loading from a
 * path reads the file and hands its bytes to the same decoder, which checks the leading tags,
 * channels, rate and size, in that order, before it allocates the sample buffer. Failures come
 * back as an Error, and only the path version puts the file's path in it.
 */
#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <cstring>

#include "engine/core/RegularFile.h"

namespace prelude {

namespace {

// libsndfile reads through these callbacks straight from the asset's bytes.
struct MemoryStream {
    std::span<const std::uint8_t> bytes;
    sf_count_t at = 0;
};

sf_count_t Length(void* user) { return sf_count_t(static_cast<MemoryStream*>(user)->bytes.size()); }
sf_count_t Tell(void* user) { return static_cast<MemoryStream*>(user)->at; }
// Any whence besides SEEK_SET and SEEK_CUR counts from the end. A target outside the bytes gives
// -1 and leaves the position alone: at 90 of 100 bytes, moving on by 10 lands on the end, while 11
// is refused.
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->at : sf_count_t(s->bytes.size());
    sf_count_t to = base + offset;
    if (to < 0 || to > sf_count_t(s->bytes.size())) return -1;
    s->at = to;
    return to;
}
sf_count_t Read(void* out, sf_count_t count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    sf_count_t left = sf_count_t(s->bytes.size()) - s->at;
    // Seek and Read keep the position within the bytes, so left is never negative; at the end it
    // is 0 and so is the result.
    sf_count_t n = count < left ? count : left;
    if (n > 0) std::memcpy(out, s->bytes.data() + s->at, std::size_t(n));
    s->at += n;
    return n;
}
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

}  // namespace

Result<std::shared_ptr<AudioClip>> AudioClip::FromBytes(std::span<const std::uint8_t> bytes, const std::string& name) {
    // Only the two kinds clips come in reach libsndfile's parsers; it would try many more.
    auto starts = [&](std::size_t at, const char* tag) { return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0; };
    if (!(starts(0, "RIFF") && starts(8, "WAVE")) && !starts(0, "OggS"))
        return Error{"", "", "neither a WAV nor an Ogg file"};
    MemoryStream stream{bytes};
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &stream);
    if (!file)
        return Error{"", "", std::string("not a sound file libsndfile reads (") + sf_strerror(nullptr) + ")"};
    // Closes the file on every return below. It is declared after stream, so it is destroyed
    // first, while the callbacks' data still exists.
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
    if (info.channels < 1 || info.channels > 2)
        return Error{"", "", std::to_string(info.channels) + " channels; a clip is mono or stereo"};
    if (info.samplerate < 1000 || info.samplerate > 192000)
        return Error{"", "", "a sample rate of " + std::to_string(info.samplerate) + " Hz"};
    // The header's frame count is outside input: it is checked before anything is allocated, and
    // the samples read may still stop short of it.
    if (info.frames < 0 || std::uint64_t(info.frames) * std::uint64_t(info.channels) * 2 > kMaxDecodedBytes)
        return Error{"", "", "decodes to more than " + std::to_string(kMaxDecodedBytes >> 20) + " MiB"};
    std::vector<std::int16_t> samples(std::size_t(info.frames) * std::size_t(info.channels));
    sf_count_t read = sf_readf_short(file, samples.data(), info.frames);
    if (sf_error(file) != SF_ERR_NO_ERROR)
        return Error{"", "", std::string("cannot be decoded (") + sf_strerror(file) + ")"};
    // Drops the zeros past the last decoded frame: a stereo header that claims 1000 frames but
    // yields 900 leaves 1800 samples, not 2000.
    samples.resize(std::size_t(read) * std::size_t(info.channels));
    return FromSamples(std::move(samples), info.channels, info.samplerate, name);
}

Result<std::shared_ptr<AudioClip>> AudioClip::FromFile(const std::filesystem::path& file) {
    auto bytes = ReadRegularFile(file, kMaxDecodedBytes);
    if (!bytes) return bytes.error();
    auto clip = FromBytes({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, file.stem().string());
    // FromBytes leaves the file field empty, so the path is added here and the reason kept.
    if (!clip) return Error{file.string(), "", clip.error().reason};
    return std::move(*clip);
}

// Nothing is checked here: channels and sampleRate must not be zero, since samples() and length()
// divide by them.
std::shared_ptr<AudioClip> AudioClip::FromSamples(std::vector<std::int16_t> samples, int channels, int sampleRate, std::string name) {
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->channels_ = channels;
    clip->sampleRate_ = sampleRate;
    clip->data_ = std::move(samples);
    return clip;
}

}  // namespace prelude
