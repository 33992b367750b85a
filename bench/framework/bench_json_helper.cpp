// Reading a snapshot-sized document (20,000 bundle entries) through TJsonHelper, against the
// same walk over a plain nlohmann parse. TJsonHelper reads every scalar from its text form so
// that a number and a string of the same digits read alike; these figures say what that costs.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "framework/data/TJsonHelper.h"

namespace {

using namespace prelude;

constexpr int kEntries = 20'000;

const std::string& Snapshot() {
    static const std::string text = [] {
        std::string s = R"({"version": 20240601, "datas": [)";
        for (int i = 0; i < kEntries; ++i) {
            if (i) s += ',';
            char hash[33];
            // Four parts of eight digits and the terminator fill the 33 bytes exactly. Entry 0
            // gives 00000000, 5bd1e995, 00000000 and ffffffff.
            std::snprintf(hash, sizeof hash, "%08x%08x%08x%08x", i * 2654435761u, i ^ 0x5bd1e995u, i * 40503u, ~i);
            // to_string writes six decimals, so the sizes run from 0.250000 to 4.240000 and repeat
            // every 400 entries.
            s += R"({"name": "model.bundle)" + std::to_string(i) + R"(", "hash": ")" + hash + R"(", "fileSize": )" +
                 std::to_string(0.25 + (i % 400) / 100.0) + "}";
        }
        return s + "]}";
    }();
    return text;
}

// What a walk has read, handed to DoNotOptimize so that the reads stay in the timed code. For this
// document the totals come to 968,890 characters and about 44,900 megabytes.
struct Totals {
    std::size_t chars = 0;
    double megabytes = 0;
    std::int64_t version = 0;
};

Totals WalkHelper(const JsonValue& root) {
    Totals t;
    t.version = TJsonHelper::GetLong(root, "version", 0);
    for (const JsonValue& entry : root.At("datas").Elements()) {
        t.chars += TJsonHelper::GetString(entry, "name", "").size() + TJsonHelper::GetString(entry, "hash", "").size();
        t.megabytes += TJsonHelper::GetFloat(entry, "fileSize", 0);
    }
    return t;
}

Totals WalkPlain(const nlohmann::json& root) {
    Totals t;
    // The type of the fallback sets the return type: a plain 0 would make value() return an int.
    t.version = root.value("version", std::int64_t{0});
    for (const auto& entry : root.at("datas")) {
        // value() returns a string by value, so a copy of each name and hash is part of the
        // baseline.
        t.chars += entry.value("name", std::string()).size() + entry.value("hash", std::string()).size();
        t.megabytes += entry.value("fileSize", 0.0f);
    }
    return t;
}

void ParseAndReadWithTJsonHelper(benchmark::State& state) {
    for (auto _ : state) {
        // Declared inside the loop, so each iteration also pays for freeing the tree.
        JsonValue root = JsonValue::Parse(Snapshot());
        benchmark::DoNotOptimize(WalkHelper(root));
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void ParseAndReadWithPlainNlohmann(benchmark::State& state) {
    for (auto _ : state) {
        nlohmann::json root = nlohmann::json::parse(Snapshot());
        benchmark::DoNotOptimize(WalkPlain(root));
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void ReadParsedWithTJsonHelper(benchmark::State& state) {
    // One tree serves the whole loop, so only the reads are timed. Subtracting this figure from
    // ParseAndReadWithTJsonHelper leaves roughly the cost of parsing and freeing.
    JsonValue root = JsonValue::Parse(Snapshot());
    for (auto _ : state) benchmark::DoNotOptimize(WalkHelper(root));
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void ReadParsedWithPlainNlohmann(benchmark::State& state) {
    nlohmann::json root = nlohmann::json::parse(Snapshot());
    for (auto _ : state) benchmark::DoNotOptimize(WalkPlain(root));
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// All four report in milliseconds, so the parsed-only figures can be subtracted directly from the
// whole ones.
BENCHMARK(ParseAndReadWithTJsonHelper)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndReadWithPlainNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadParsedWithTJsonHelper)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadParsedWithPlainNlohmann)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
