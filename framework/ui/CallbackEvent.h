#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace prelude {

// What subscribers see of an event: they may add and remove callbacks, never raise it. A
// callback is removed by the token Add gave, since std::function has no identity of its own.
template <class... Args>
class CallbackSubscribers {
public:
    using Callback = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Add(Callback callback) {
        if (!callback) return 0;
        Token token = nextToken_++;
        callbacks_.emplace_back(token, std::move(callback));
        return token;
    }
    // False when the token names no callback (already removed, or never added).
    bool Remove(Token token) {
        for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it)
            if (it->first == token) {
                callbacks_.erase(it);
                return true;
            }
        return false;
    }
    bool hasSubscribers() const { return !callbacks_.empty(); }
    std::size_t count() const { return callbacks_.size(); }

protected:
    std::vector<std::pair<Token, Callback>> callbacks_;
    Token nextToken_ = 1;
};

// An event its owner raises. Raising calls the callbacks that were subscribed when it began, in
// the order they were added, so a callback may subscribe or unsubscribe (itself included)
// without upsetting the round in progress.
template <class... Args>
class CallbackEvent : public CallbackSubscribers<Args...> {
public:
    void Raise(Args... args) const {
        auto round = this->callbacks_;
        for (auto& entry : round) entry.second(args...);
    }
    void Clear() { this->callbacks_.clear(); }
};

}  // namespace prelude
