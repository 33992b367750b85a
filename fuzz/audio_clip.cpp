// Fuzz target for sound decoding (WAV, Ogg Vorbis and whatever else libsndfile reads). Beyond
// not crashing, a clip that decodes is mono or stereo, within the decoded-size limit, and holds
// whole frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/audio/AudioClip.h"

// libsndfile 1.2.0 leaves the Vorbis header it allocated behind when an Ogg stream is refused
// half-way through its headers: the library's leak, not ours, and small (about 6 KB a file).
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = prelude::AudioClip::FromBytes(std::span(data, size), "fuzz");
    if (!decoded) {
        if (decoded.error().reason.empty()) std::abort();
        return 0;
    }
    auto clip = *decoded;
    if (clip->channels() < 1 || clip->channels() > 2) std::abort();
    if (clip->data().size() * sizeof(std::int16_t) > prelude::AudioClip::kMaxDecodedBytes) std::abort();
    if (clip->data().size() % std::size_t(clip->channels()) != 0) std::abort();
    return 0;
}
