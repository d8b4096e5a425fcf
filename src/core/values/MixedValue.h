#pragma once

#include "base/OrderedMap.h"

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace KVN {

/// A cell for one value of any type. It answers only to exactly the type that was put in: nothing is converted.
class MixedValue {
public:
    template <class T>
    [[nodiscard]] static std::shared_ptr<MixedValue> New(T value) {
        auto cell = std::make_shared<MixedValue>();
        cell->SetValue<T>(std::move(value));
        return cell;
    }

    template <class T>
    void SetValue(T value) {
        static_assert(!std::is_same_v<T, const char*>, "Text is held as std::string.");
        mValue.emplace<T>(std::move(value));
    }

    /// T's default for an empty cell or another type, which is logged unless `ignoreError` is set.
    template <class T>
    [[nodiscard]] T GetValue(bool ignoreError = false) const {
        if (const T* value = std::any_cast<T>(&mValue)) {
            return *value;
        }
        if (!ignoreError) {
            LogMismatch(typeid(T));
        }
        return T();
    }

    /// Null for an empty cell.
    [[nodiscard]] const std::type_info* GetValueType() const noexcept {
        return mValue.has_value() ? &mValue.type() : nullptr;
    }

    template <class T>
    [[nodiscard]] bool Holds() const noexcept {
        return mValue.type() == typeid(T);
    }

private:
    void LogMismatch(const std::type_info& wanted) const;

    std::any mValue;
};

/// Named cells in the order of insertion. A name of another type counts as absent, and nothing is logged.
class MixedValueMap {
public:
    /// Puts a fresh cell under the name.
    template <class T>
    void SetValue(std::string name, T value) {
        mData.Set(std::move(name), MixedValue::New<T>(std::move(value)));
    }

    /// Shares that very cell. Throws ArgumentException when the name is present.
    void SetValue(std::string name, std::shared_ptr<MixedValue> value) { mData.Add(std::move(name), std::move(value)); }

    template <class T>
    bool TryGetValue(std::string_view name, T& value) const {
        value = GetValue<T>(name);
        return HasValue<T>(name);
    }

    template <class T>
    [[nodiscard]] T GetValue(std::string_view name, T defaultValue = T()) const {
        return HasValue<T>(name) ? mData.At(name)->template GetValue<T>() : defaultValue;
    }

    template <class T>
    [[nodiscard]] bool HasValue(std::string_view name) const {
        const std::shared_ptr<MixedValue>* cell = mData.Find(name);
        return cell && *cell && (*cell)->Holds<T>();
    }

    [[nodiscard]] auto begin() const noexcept { return mData.begin(); }
    [[nodiscard]] auto end() const noexcept { return mData.end(); }

private:
    Base::OrderedMap<std::string, std::shared_ptr<MixedValue>> mData;
};

} // namespace KVN
