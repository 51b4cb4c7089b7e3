#pragma once

#include "engine_export.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Value;
using ValueList = std::vector<Value>;
// Maps keep the order in which their entries were written; keys may be any value.
using ValueMap = std::vector<std::pair<Value, Value>>;

// One value of the standard message codec: what plug-ins and the client pass
// over channels.
class ENGINE_EXPORT Value
{
public:
    enum class Type {
        Null,
        Bool,
        Int32,
        Int64,
        Double,
        String,
        ByteList,
        Int32List,
        Int64List,
        DoubleList,
        List,
        Map,
    };

    using Variant = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string,
                                 std::vector<uint8_t>, std::vector<int32_t>, std::vector<int64_t>,
                                 std::vector<double>, ValueList, ValueMap>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : m_value(v) {}
    Value(int32_t v) : m_value(v) {}
    Value(int64_t v) : m_value(v) {}
    Value(double v) : m_value(v) {}
    Value(const char *v) : m_value(std::string(v)) {}
    Value(std::string v) : m_value(std::move(v)) {}
    Value(const QString &v) : m_value(v.toStdString()) {}
    Value(std::vector<uint8_t> v) : m_value(std::move(v)) {}
    Value(std::vector<int32_t> v) : m_value(std::move(v)) {}
    Value(std::vector<int64_t> v) : m_value(std::move(v)) {}
    Value(std::vector<double> v) : m_value(std::move(v)) {}
    Value(ValueList v) : m_value(std::move(v)) {}
    Value(ValueMap v) : m_value(std::move(v)) {}

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }
    const Variant &variant() const { return m_value; }

    template <class T> const T *get() const { return std::get_if<T>(&m_value); }

    // Entry of a map whose key is the given string; null when absent or not a map.
    const Value *find(std::string_view key) const;
    // A whole number of either width.
    std::optional<int64_t> toInt() const;
    // The text of a string value; empty for any other type.
    QString toQString() const;
    bool toBool(bool fallback = false) const;

    // Readable form for diagnostics and test failure messages.
    std::string debugString() const;

    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

private:
    Variant m_value;
};

} // namespace engine
