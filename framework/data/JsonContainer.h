#pragma once
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "framework/data/JsonController.h"

namespace prelude {

// What a table record offers the container that holds it.
template <class U>
class IJsonTableContent : public IJsonSerialized {
public:
    virtual U containerID() const = 0;
    virtual void set_containerID(U value) = 0;
    // The record leaves its table (Clear, Remove): free what it holds.
    virtual void Release() = 0;
};

// A table whose document is an array of records, each with an ID of type U.
//
// `list` is the ordered records that code placed with Insert; `dictionary` finds records by ID.
// Every record in `list` is indexed under its ID, but records read by Load (and any added with
// Add) are only indexed: after a Load, `collection` is empty and Get finds every record. On a
// repeated ID the first record read wins.
//
// The ordered operations refuse what would break that rule instead of quietly doing half of it:
// Insert with an ID already indexed, ReIndex of a record not in `list`, ReIssueID to an ID that
// another record holds, and indices out of range raise std::invalid_argument or
// std::out_of_range, changing nothing.
template <class T, class U>
    requires std::derived_from<T, IJsonTableContent<U>> && std::default_initializable<T> && std::copy_constructible<T>
class JsonContainer : public JsonController {
public:
    using Record = std::shared_ptr<T>;

    std::vector<Record> list;
    std::unordered_map<U, Record> dictionary;

    // The ordered records, read only; it always shows `list` as it is now.
    const std::vector<Record>& collection() const { return list; }

    using JsonController::Load;
    // Takes a parsed document: the records it replaces are dropped without Release.
    virtual void Load(const JsonValue& json) {
        list.clear();
        dictionary.clear();
        LoadInternal(json);
    }

    // Releases the records in `list`, then forgets every record.
    void Clear() override {
        for (const Record& record : list) record->Release();
        list.clear();
        dictionary.clear();
    }

    Record Get(const U& ID) const {
        auto found = dictionary.find(ID);
        return found == dictionary.end() ? nullptr : found->second;
    }
    bool Contains(const U& ID) const { return Get(ID) != nullptr; }

    // New records with a new ID, not yet in the table.
    Record CreateEmptyInstance() {
        auto record = std::make_shared<T>();
        record->set_containerID(IssueNewID());
        return record;
    }
    Record Duplicate(const T& origin) {
        auto record = std::make_shared<T>(origin);
        record->set_containerID(IssueNewID());
        return record;
    }

    // Indexes the record unless its ID is taken (then nothing happens); `list` is not touched.
    virtual void Add(const Record& instance) { dictionary.try_emplace(instance->containerID(), instance); }

    virtual void Insert(std::size_t index, const Record& instance) {
        if (index > list.size()) throw std::out_of_range(fmt::format("Insert at {} in a list of {}", index, list.size()));
        if (dictionary.contains(instance->containerID())) throw std::invalid_argument("Insert: the ID is already in the table");
        list.insert(list.begin() + std::ptrdiff_t(index), instance);
        dictionary.emplace(instance->containerID(), instance);
    }

    // Takes the record out of `list` and the index, and releases it. The index entry goes only
    // when it is this record: a record Add dropped for its ID does not take the kept one along.
    virtual void Remove(const Record& instance) {
        std::erase(list, instance);
        instance->Release();
        auto found = dictionary.find(instance->containerID());
        if (found != dictionary.end() && found->second == instance) dictionary.erase(found);
    }

    // Moves a record of `list` to `index`, counted after taking it out.
    void ReIndex(std::size_t index, const Record& instance) {
        auto at = Position(instance, "ReIndex");
        if (index >= list.size()) throw std::out_of_range(fmt::format("ReIndex to {} in a list of {}", index, list.size()));
        list.erase(at);
        list.insert(list.begin() + std::ptrdiff_t(index), instance);
    }

    // Gives a record of `list` a new ID; it keeps its place.
    void ReIssueID(const U& ID, const Record& instance) {
        Position(instance, "ReIssueID");
        auto holder = dictionary.find(ID);
        if (holder != dictionary.end() && holder->second != instance) throw std::invalid_argument("ReIssueID: another record has that ID");
        dictionary.erase(instance->containerID());
        instance->set_containerID(ID);
        dictionary.emplace(ID, instance);
    }

protected:
    virtual U IssueNewID() = 0;

    void LoadInternal(const JsonValue& json) override {
        if (!json.IsArray())
            throw JsonTypeError(fmt::format("table {}: expected an array of records, found {}", jsonPathInResources(), JsonKindName(json.Kind())));
        for (const JsonValue& jsonData : json.Elements()) Add(std::make_shared<T>(TJsonHelper::Get<T>(jsonData)));
    }

private:
    typename std::vector<Record>::iterator Position(const Record& instance, const char* operation) {
        auto at = std::find(list.begin(), list.end(), instance);
        if (at == list.end()) throw std::invalid_argument(fmt::format("{}: the record is not in the list", operation));
        return at;
    }
};

}  // namespace prelude
