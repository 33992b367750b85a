#include "framework/data/JsonController.h"

#include <cerrno>
#include <iconv.h>

#include <fmt/format.h>

#include "engine/core/PackagePath.h"
#include "engine/core/RegularFile.h"
#include "engine/core/StaticState.h"
#include "engine/json/JsonWriter.h"
#include "framework/assets/TFileHelper.h"

namespace prelude {

std::filesystem::path JsonController::serverDataFolder;
// Puts the folder back to empty, which selects the default location again.
static StaticReset resetServerDataFolder([] { JsonController::serverDataFolder.clear(); });

std::optional<Json> JsonController::SaveInternal() { return std::nullopt; }

namespace {

struct ByteOrderMark {
    std::string_view bytes;
    const char* encoding;
};

// Longest first: the UTF-32LE mark starts with the UTF-16LE one.
constexpr ByteOrderMark kMarks[] = {
    {std::string_view("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
    {std::string_view("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
    {"\xEF\xBB\xBF", "UTF-8"},
    {"\xFF\xFE", "UTF-16LE"},
    {"\xFE\xFF", "UTF-16BE"},
};

std::string Convert(std::string_view bytes, const char* encoding, const std::string& origin) {
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw JsonTableError(fmt::format("{}: cannot read {} text", origin, encoding));
    // A first guess at the size; the extra 16 bytes leave room even for very short input. E2BIG
    // below doubles it.
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t done = 0;
    while (inLeft > 0) {
        // Worked out anew each round because resize may move the buffer. `done` keeps the output
        // offset, while `in` and `inLeft` keep the input position across rounds.
        char* dst = out.data() + done;
        std::size_t outLeft = out.size() - done;
        std::size_t result = iconv(cd, &in, &inLeft, &dst, &outLeft);
        done = std::size_t(dst - out.data());
        if (result != std::size_t(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        iconv_close(cd);
        // iconv stops at the sequence it rejects, so with 10 bytes given and 4 left the message
        // names byte 6. The offset counts from after the mark.
        throw JsonTableError(fmt::format("{}: byte {} is not valid {} text", origin, bytes.size() - inLeft, encoding));
    }
    iconv_close(cd);
    out.resize(done);
    return out;
}

}  // namespace

std::string DecodeJsonFileText(std::string bytes, const std::string& origin) {
    for (const ByteOrderMark& mark : kMarks) {
        if (!std::string_view(bytes).starts_with(mark.bytes)) continue;
        std::string_view rest = std::string_view(bytes).substr(mark.bytes.size());
        if (std::string_view(mark.encoding) == "UTF-8") return std::string(rest);
        return Convert(rest, mark.encoding, origin);
    }
    return bytes;
}

void JsonController::Reload() {
    isLoaded = false;
    Load();
}

void JsonController::Load() {
    if (isLoaded) return;
    // Set first, so that a document that fails is not read again until Reload.
    isLoaded = true;
    Clear();
    std::optional<JsonValue> document = saveType() == SaveType::Server ? ReadServerDocument() : ReadResourceDocument();
    if (document) LoadInternal(*document);
}

std::filesystem::path JsonController::ServerJsonPath() const {
    // The server tools' path is relative to the working folder and starts with the step up to
    // the server data folder; the rest must stay inside that folder.
    std::string path = TFileHelper::GetPathInServerJsonData(fmt::format("{0}.{1}", jsonPathInResources(), fileExt));
    constexpr std::string_view up = "../";
    std::string_view inside = std::string_view(path).starts_with(up) ? std::string_view(path).substr(up.size()) : std::string_view(path);
    std::filesystem::path folder = serverDataFolder.empty() ? std::filesystem::current_path().parent_path() : serverDataFolder;
    PackagePath resolved = ResolveInPackage(folder, inside);
    if (!resolved) throw JsonTableError(fmt::format("table {}: {}", jsonPathInResources(), resolved.error().Text()));
    return *resolved;
}

std::optional<JsonValue> JsonController::ReadServerDocument() const {
    std::filesystem::path file = ServerJsonPath();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    Result<std::string> bytes = ReadRegularFile(file, kMaxDocumentBytes);
    if (!bytes) throw JsonTableError(bytes.error().Text());
    std::string origin = file.string();
    return JsonValue::Parse(DecodeJsonFileText(std::move(*bytes), origin), origin);
}

std::optional<JsonValue> JsonController::ReadResourceDocument() const {
    std::string path = jsonPathInResources();
    std::optional<std::string> text = TFileHelper::LoadJsonString(path);
    if (!text) return std::nullopt;
    return JsonValue::Parse(*text, path);
}

}  // namespace prelude
