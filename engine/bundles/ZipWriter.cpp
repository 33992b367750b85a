#include "engine/bundles/ZipWriter.h"

#include <zip.h>

#include "engine/compress/Compression.h"

namespace prelude {

namespace {

// 1980-01-01 00:00, the first date the format can hold, written as its raw DOS fields so that
// the local time zone of the build machine does not enter the bytes.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

// Data that deflate barely shrinks (pictures, sound, archives) is stored as it is, so reading it
// back costs a copy rather than an inflate. Decided from a fast trial compression, so the choice
// depends on the bytes alone.
bool WorthDeflating(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 64) return true;
    std::size_t packed = CompressBuffer(bytes, 1).size() - kPackedHeaderSize;
    return packed < bytes.size() - bytes.size() / 16;
}

}  // namespace

void ZipWriter::Add(const std::string& entry, std::vector<std::uint8_t> bytes) { entries_[entry] = std::move(bytes); }

void ZipWriter::Add(const std::string& entry, const std::string& text) { Add(entry, std::vector<std::uint8_t>(text.begin(), text.end())); }

Result<void> ZipWriter::Write(const std::filesystem::path& file) const {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    auto partial = file;
    partial += ".partial";
    std::filesystem::remove(partial, ec);
    int code = 0;
    zip_t* z = zip_open(partial.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!z) {
        zip_error_t zerror;
        zip_error_init_with_code(&zerror, code);
        Error failed{partial.string(), "", zip_error_strerror(&zerror)};
        zip_error_fini(&zerror);
        return failed;
    }
    auto fail = [&](const std::string& entry) {
        Error failed{file.string(), entry, zip_strerror(z)};
        zip_discard(z);
        std::filesystem::remove(partial, ec);
        return failed;
    };
    for (const auto& [name, bytes] : entries_) {
        zip_source_t* source = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!source) return fail(name);
        zip_int64_t index = zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return fail(name);
        }
        bool deflate = WorthDeflating(bytes);
        if (zip_set_file_compression(z, index, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, deflate ? 9 : 0) != 0 ||
            zip_file_set_dostime(z, index, kDosTime, kDosDate, 0) != 0 ||
            zip_file_set_external_attributes(z, index, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
            return fail(name);
    }
    if (zip_close(z) != 0) return fail("");
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        Error failed{file.string(), "", ec.message()};
        std::filesystem::remove(partial, ec);
        return failed;
    }
    return {};
}

}  // namespace prelude
