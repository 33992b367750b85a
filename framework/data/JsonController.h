#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/data/TJsonHelper.h"

namespace prelude {

// Where a table's document comes from.
enum class SaveType : std::int32_t {
    Both = 0,    // the built-in text resources
    Client = 1,  // the built-in text resources
    Server = 2,  // a JSON file in the server data folder
};

// A data table backed by one JSON document, read once. Concrete tables name the document and
// its kind, and take the parsed tree.
//
// A missing document leaves the table empty and counts as loaded. A file that cannot be read,
// text that is not JSON, and a record that does not read raise to the caller of Load; the table
// still counts as loaded, so only Reload tries again.
class JsonController {
public:
    static constexpr const char* fileExt = "json";
    static constexpr const char* byteFileExt = "bytes";

    // Server tables are read from here; empty means the working folder's parent, where the
    // server tools keep their data.
    static std::filesystem::path serverDataFolder;

    virtual ~JsonController() = default;

    bool isLoaded = false;

    // The document's path among the built-in resources, without extension ("Data/Item").
    virtual std::string jsonPathInResources() const = 0;
    virtual void Clear() = 0;

    virtual void Load();
    void Reload();
    virtual void Save() {}

    // The file a Server table reads, inside the server data folder ("Data/Item" reads
    // "<folder>/Data/Item.json.json"). JsonTableError when the path would lead out of it.
    std::filesystem::path ServerJsonPath() const;

protected:
    virtual SaveType saveType() const = 0;
    virtual void LoadInternal(const JsonValue& json) = 0;
    // A writer object for the table; none unless the table overrides it.
    virtual std::optional<Json> SaveInternal();

private:
    std::optional<JsonValue> ReadServerDocument() const;
    std::optional<JsonValue> ReadResourceDocument() const;
};

// A table document that cannot be read: the file is unreadable, its encoding unknown, or its
// path leads out of the folder it must stay in.
class JsonTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of a JSON file as UTF-8: UTF-8 without a byte-order mark, or the encoding its mark
// names (UTF-8, UTF-16 or UTF-32, either byte order). JsonTableError for a sequence that the
// named encoding cannot hold; `origin` names the file.
std::string DecodeJsonFileText(std::string bytes, const std::string& origin);

}  // namespace prelude
