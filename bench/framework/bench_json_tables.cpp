// Loading a table document of 15, 30 and 60 MB (an array of records, each read through
// TJsonHelper and indexed by ID; a document may have at most 64 MiB) from the server data folder,
// against a plain nlohmann parse of the same file read the same way. Both should grow linearly
// with the size; the ratio is what the table's own work (the text-keeping tree, the typed reads,
// the index) costs on top.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/engine/core/Compare.h"
#include "framework/data/JsonContainer.h"
#include "framework/data/JsonNamedObject.h"

namespace {

using namespace prelude;
namespace fs = std::filesystem;

struct Item : IJsonTableContent<std::int32_t> {
    std::int32_t id = 0;
    std::string name, desc;
    float price = 0;
    std::int32_t level = 0;

    std::int32_t containerID() const override { return id; }
    void set_containerID(std::int32_t value) override { id = value; }
    void Release() override {}
    void Load(const JsonValue& json) override {
        id = TJsonHelper::GetInt(json, "id", 0);
        name = TJsonHelper::GetString(json, "name", "");
        price = TJsonHelper::GetFloat(json, "price", 0);
        level = TJsonHelper::GetInt(json, "level", 0);
        desc = TJsonHelper::GetString(json, "desc", "");
    }
    JsonNamedObject Save(const std::string& key) const override { return {key, Json::object()}; }
};

class ItemTable : public JsonContainer<Item, std::int32_t> {
public:
    explicit ItemTable(std::string path) : path_(std::move(path)) {}
    std::string jsonPathInResources() const override { return path_; }

protected:
    SaveType saveType() const override { return SaveType::Server; }
    std::int32_t IssueNewID() override { return 0; }

private:
    std::string path_;
};

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("prelude-bench-tables-" + std::to_string(getpid()));
        fs::create_directories(f / "Data");
        return f;
    }();
    return folder;
}

// "Data/Items<MB>", written once: records of about 100 bytes up to the size.
std::string TablePath(int megabytes) {
    std::string path = "Data/Items" + std::to_string(megabytes);
    fs::path file = Folder() / (path + ".json.json");
    if (fs::exists(file)) return path;
    std::ofstream out(file, std::ios::binary);
    const std::size_t target = std::size_t(megabytes) << 20;
    std::size_t written = 1;
    out << '[';
    for (int i = 0; written < target; ++i) {
        std::string record = (i ? "," : "") + std::string(R"({"id": )") + std::to_string(i) + R"(, "name": "item_)" + std::to_string(i) +
                             R"(", "price": )" + std::to_string(i % 1000) + ".25" + R"(, "level": )" + std::to_string(i % 90) +
                             R"(, "desc": "A sturdy piece of equipment, number )" + std::to_string(i) + R"("})";
        out << record;
        written += record.size();
    }
    out << ']';
    return path;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void LoadJsonContainer(benchmark::State& state) {
    std::string path = TablePath(int(state.range(0)));
    fs::path file = Folder() / (path + ".json.json");
    JsonController::serverDataFolder = Folder();
    bench::Compare(
        state,
        [&] {
            ItemTable table(path);
            table.Load();
            benchmark::DoNotOptimize(table.dictionary.size());
        },
        [&] {
            nlohmann::json root = nlohmann::json::parse(ReadFile(file));
            benchmark::DoNotOptimize(root.size());
        });
    state.SetBytesProcessed(state.iterations() * std::int64_t(fs::file_size(file)));
}

BENCHMARK(LoadJsonContainer)->Arg(15)->Arg(30)->Arg(60)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Folder());
    return 0;
}
