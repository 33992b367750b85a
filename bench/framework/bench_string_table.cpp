// String-table lookup over 10,000 records, beside a named baseline:
//   BM_Find*      TUIStringTable::Find in the current language (simplified Chinese)
//   BM_PlainMap*  the least a table can do: one std::unordered_map<std::string, std::string> from ID
//                 to the text of that language, returning a copy of the text
// Both look up the same IDs in the same shuffled order and return a fresh string (the texts are
// longer than the small-string buffer, so both allocate). *Hit asks for IDs that are there, *Miss
// for IDs that are not (the answer is the ID itself).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/localization/TUIStringTable.h"

using namespace prelude;

namespace {

constexpr int kRecords = 10000;

std::string Id(int i) { return "UI_BENCH_STRING_" + std::to_string(i); }
std::string Text(int i) { return "第" + std::to_string(i) + "条提示：与好友组队挑战副本可获得额外奖励"; }

struct Data {
    std::shared_ptr<TUIStringTable> table;
    std::unordered_map<std::string, std::string> plain;
    std::vector<std::string> hits, misses;

    Data() {
        std::string json = R"({"_currLang": 40, "dataArray": [)";
        for (int i = 0; i < kRecords; ++i) {
            if (i) json += ',';
            json += R"({"stringID": ")" + Id(i) + R"(", "english": "Tip )" + std::to_string(i) +
                    R"(", "chineseSimplified": ")" + Text(i) + R"("})";
            plain.emplace(Id(i), Text(i));
            hits.push_back(Id(i));
            misses.push_back("UI_BENCH_MISSING_" + std::to_string(i));
        }
        json += "]}";
        table = TUIStringTable::FromJson(json, "bench").value();
        table->CreateDataDictionary();
        std::mt19937 rng(7);
        std::shuffle(hits.begin(), hits.end(), rng);
        std::shuffle(misses.begin(), misses.end(), rng);
    }
};

Data& Shared() {
    static Data data;
    return data;
}

std::string PlainFind(const std::unordered_map<std::string, std::string>& map, const std::string& id) {
    auto it = map.find(id);
    return it == map.end() ? id : it->second;
}

template <class Lookup>
void Run(benchmark::State& state, const std::vector<std::string>& ids, Lookup lookup) {
    std::size_t i = 0;
    for (auto _ : state) {
        std::string text = lookup(ids[i]);
        benchmark::DoNotOptimize(text);
        if (++i == ids.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FindHit(benchmark::State& state) {
    Data& d = Shared();
    Run(state, d.hits, [&](const std::string& id) { return d.table->Find(id); });
}
void BM_PlainMapHit(benchmark::State& state) {
    Data& d = Shared();
    Run(state, d.hits, [&](const std::string& id) { return PlainFind(d.plain, id); });
}
void BM_FindMiss(benchmark::State& state) {
    Data& d = Shared();
    Run(state, d.misses, [&](const std::string& id) { return d.table->Find(id); });
}
void BM_PlainMapMiss(benchmark::State& state) {
    Data& d = Shared();
    Run(state, d.misses, [&](const std::string& id) { return PlainFind(d.plain, id); });
}

BENCHMARK(BM_FindHit);
BENCHMARK(BM_PlainMapHit);
BENCHMARK(BM_FindMiss);
BENCHMARK(BM_PlainMapMiss);

}  // namespace

BENCHMARK_MAIN();
