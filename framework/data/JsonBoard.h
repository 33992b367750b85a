#pragma once
#include <concepts>
#include <memory>

#include "framework/data/JsonController.h"

namespace prelude {

// A table whose document is one record.
template <class T>
    requires std::derived_from<T, IJsonSerialized> && std::default_initializable<T>
class JsonBoard : public JsonController {
public:
    // The record is shared, so that a holder keeps the one it took across a Clear.
    const std::shared_ptr<T>& content() const { return _content; }

    // A fresh record; the old one is not released.
    void Clear() override { _content = std::make_shared<T>(); }

protected:
    void LoadInternal(const JsonValue& json) override { _content->Load(json); }

    std::shared_ptr<T> _content = std::make_shared<T>();
};

}  // namespace prelude
