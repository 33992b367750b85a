// The JSON reader against nlohmann's own parse, on a document shaped like the asset snapshot:
// 20,000 objects with name, hash and fileSize. Compare
//   BM_Reader_ParseAndWalk / BM_Nlohmann_ParseAndWalk  (whole cost of reading a snapshot)
//   BM_Reader_Walk / BM_Nlohmann_Walk                  (access cost on an already parsed tree)
//   BM_SingleQuotePass / BM_Nlohmann_Parse             (what accepting single quotes adds)
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/json/Json.h"
#include "engine/json/JsonQuotes.h"

namespace {

constexpr int kEntries = 20000;

// Builds an array text that varies only in its quote character. No name or hash holds a quote or
// backslash, so nothing needs escaping and both variants have the same length.
std::string Snapshot(char quote) {
    std::string q(1, quote);
    std::string text = "[";
    char hash[40];
    for (int i = 0; i < kEntries; ++i) {
        // The int index is converted to unsigned, so the products wrap modulo 2^32 instead of
        // overflowing. Each part prints as exactly eight digits, so 32 digits and the terminator
        // fit the buffer; entry 1 starts with 9e3779b1.
        std::snprintf(hash, sizeof hash, "%08x%08x%08x%08x", i * 2654435761u, i * 40503u, ~i * 2246822519u, i);
        if (i) text += ",\n";
        text += "{" + q + "name" + q + ":" + q + "model.item_" + std::to_string(i) + q + "," + q + "hash" + q + ":" + q + hash +
                q + "," + q + "fileSize" + q + ":" + std::to_string(i % 997) + "." + std::to_string(i % 89) + "}";
    }
    return text + "]";
}

const std::string& DoubleQuoted() {
    static const std::string text = Snapshot('"');
    return text;
}
const std::string& SingleQuoted() {
    static const std::string text = Snapshot('\'');
    return text;
}

// What a snapshot loader does with each entry: take name and hash as text, fileSize as a float
// converted from its text.
std::size_t WalkReader(const prelude::JsonValue& doc) {
    // Lengths plus whole megabytes give one value that depends on each field read. Entry 100, with
    // fileSize 100.11, adds 14 + 32 + 100 = 146, here and in WalkNlohmann.
    std::size_t sum = 0;
    for (const prelude::JsonValue& entry : doc.Elements()) {
        sum += entry.At("name").Text().size() + entry.At("hash").Text().size();
        std::string_view size = entry.At("fileSize").Text();
        float megabytes = 0;
        // A view need not end in a null, so from_chars gets both ends. It leaves megabytes at 0
        // when the text is not a number.
        std::from_chars(size.data(), size.data() + size.size(), megabytes);
        sum += static_cast<std::size_t>(megabytes);
    }
    return sum;
}

std::size_t WalkNlohmann(const nlohmann::json& doc) {
    std::size_t sum = 0;
    for (const nlohmann::json& entry : doc) {
        // get_ref borrows the stored string, so no copy is timed; it throws if the value is not a
        // string.
        sum += entry.at("name").get_ref<const std::string&>().size() + entry.at("hash").get_ref<const std::string&>().size();
        // The parse has already turned this number into a double, so only a narrowing is left
        // here, while WalkReader converts text during its walk.
        sum += static_cast<std::size_t>(entry.at("fileSize").get<float>());
    }
    return sum;
}

void SetBytes(benchmark::State& state, const std::string& text) {
    // Call this after the timing loop, when iterations() holds the full count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Reader_ParseAndWalk(benchmark::State& state) {
    // The tree is a temporary that dies with the statement, so the time covers building, walking
    // and freeing it.
    for (auto _ : state) benchmark::DoNotOptimize(WalkReader(prelude::JsonValue::Parse(DoubleQuoted())));
    SetBytes(state, DoubleQuoted());
}
BENCHMARK(BM_Reader_ParseAndWalk)->Unit(benchmark::kMillisecond);

void BM_Reader_ParseAndWalkSingleQuoted(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(WalkReader(prelude::JsonValue::Parse(SingleQuoted())));
    SetBytes(state, SingleQuoted());
}
BENCHMARK(BM_Reader_ParseAndWalkSingleQuoted)->Unit(benchmark::kMillisecond);

void BM_Nlohmann_ParseAndWalk(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(WalkNlohmann(nlohmann::json::parse(DoubleQuoted())));
    SetBytes(state, DoubleQuoted());
}
BENCHMARK(BM_Nlohmann_ParseAndWalk)->Unit(benchmark::kMillisecond);

void BM_Reader_Walk(benchmark::State& state) {
    // Parsed before the loop, so the time leaves out the parse but still holds one text-to-float
    // conversion per entry.
    const prelude::JsonValue doc = prelude::JsonValue::Parse(DoubleQuoted());
    for (auto _ : state) benchmark::DoNotOptimize(WalkReader(doc));
}
BENCHMARK(BM_Reader_Walk)->Unit(benchmark::kMicrosecond);

void BM_Nlohmann_Walk(benchmark::State& state) {
    const nlohmann::json doc = nlohmann::json::parse(DoubleQuoted());
    for (auto _ : state) benchmark::DoNotOptimize(WalkNlohmann(doc));
}
BENCHMARK(BM_Nlohmann_Walk)->Unit(benchmark::kMicrosecond);

void BM_SingleQuotePass(benchmark::State& state) {
    for (auto _ : state) {
        // A new converter is built in each iteration, so its construction and destruction are
        // timed.
        prelude::DoubleQuotedText strict(SingleQuoted());
        benchmark::DoNotOptimize(strict.text().data());
    }
    SetBytes(state, SingleQuoted());
}
BENCHMARK(BM_SingleQuotePass)->Unit(benchmark::kMillisecond);

void BM_Nlohmann_Parse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(DoubleQuoted()));
    SetBytes(state, DoubleQuoted());
}
BENCHMARK(BM_Nlohmann_Parse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
