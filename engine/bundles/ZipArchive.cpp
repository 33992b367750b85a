/*
 * Wraps a libzip handle for reading, with libzip's failures turned into Error values. Both ways of
 * opening yield an archive whose handle is set, which the other methods rely on without checking.
 * Entries are looked up by their raw name bytes, with no character set conversion. Read builds on
 * EntrySize to bound its buffer, then holds the entry to that size.
 */
#include "engine/bundles/ZipArchive.h"

#include <zip.h>

#include <fmt/format.h>

namespace prelude {

namespace {

zip_t* Zip(void* z) { return static_cast<zip_t*>(z); }

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

}  // namespace

ZipArchive::~ZipArchive() {
    // Runs before the members are destroyed, so libzip lets go of the archive while `bytes_` still
    // exists. The handle is null when OpenBytes gave up early.
    if (zip_) zip_discard(Zip(zip_));
}

Result<std::unique_ptr<ZipArchive>> ZipArchive::OpenFile(const std::filesystem::path& file) {
    int code = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &code);
    if (!z) return Error{file.string(), "", ZipErrorText(code)};
    std::unique_ptr<ZipArchive> archive(new ZipArchive());
    archive->zip_ = z;
    return archive;
}

Result<std::unique_ptr<ZipArchive>> ZipArchive::OpenBytes(std::vector<std::uint8_t> bytes) {
    std::unique_ptr<ZipArchive> archive(new ZipArchive());
    // Moved in before the source is made: libzip keeps a pointer into this buffer and does not
    // copy it, so `bytes_` must not change while the archive is open.
    archive->bytes_ = std::move(bytes);
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* source = zip_source_buffer_create(archive->bytes_.data(), archive->bytes_.size(), 0, &zerror);
    if (!source) {
        Error failed{"", "", zip_error_strerror(&zerror)};
        zip_error_fini(&zerror);
        return failed;
    }
    zip_t* z = zip_open_from_source(source, ZIP_RDONLY, &zerror);
    if (!z) {
        Error failed{"", "", zip_error_strerror(&zerror)};
        zip_error_fini(&zerror);
        // The source passes to the archive only when opening succeeds; after a failure it is still
        // ours to free.
        zip_source_free(source);
        return failed;
    }
    zip_error_fini(&zerror);
    archive->zip_ = z;
    return archive;
}

std::size_t ZipArchive::entryCount() const { return static_cast<std::size_t>(zip_get_num_entries(Zip(zip_), 0)); }

std::string ZipArchive::EntryName(std::size_t index) const {
    const char* name = zip_get_name(Zip(zip_), index, ZIP_FL_ENC_RAW);
    return name ? name : "";
}

bool ZipArchive::Contains(const std::string& entry) const { return zip_name_locate(Zip(zip_), entry.c_str(), ZIP_FL_ENC_RAW) >= 0; }

std::optional<std::uint64_t> ZipArchive::EntrySize(const std::string& entry) const {
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip marks which fields it could fill in, so a size without its flag counts as unknown,
    // the same as a missing entry.
    if (zip_stat(Zip(zip_), entry.c_str(), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    return st.size;
}

Result<std::vector<std::uint8_t>> ZipArchive::Read(const std::string& entry, std::uint64_t maxBytes) const {
    auto refuse = [&entry](std::string reason) { return Error{"", fmt::format("entry '{}'", entry), std::move(reason)}; };
    auto size = EntrySize(entry);
    if (!size) return refuse("missing");
    if (*size > maxBytes) return refuse(fmt::format("declares {} bytes, more than the {} allowed", *size, maxBytes));
    zip_file_t* file = zip_fopen(Zip(zip_), entry.c_str(), ZIP_FL_ENC_RAW);
    if (!file) return refuse(zip_strerror(Zip(zip_)));
    // One byte more than declared shows an entry that inflates past its size; libzip checks the
    // CRC when the read reaches the end.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size) + 1);
    std::uint64_t got = 0;
    bool failed = false;
    // A read may return less than asked, so this goes on until the spare byte is filled or a 0
    // marks the entry's end.
    while (got < bytes.size()) {
        zip_int64_t n = zip_fread(file, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;
        got += static_cast<std::uint64_t>(n);
    }
    // Copied before the close, since the text belongs to the open entry.
    std::string why = failed ? zip_file_strerror(file) : "";
    zip_fclose(file);
    if (failed) return refuse(why);
    // An entry declaring 10 bytes gets a buffer of 11: a total of 7 means it ended early, 11 that
    // it runs on, and only 10 passes.
    if (got != *size) return refuse(fmt::format("inflates to {} bytes, not the {} it declares", got, *size));
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

}  // namespace prelude
