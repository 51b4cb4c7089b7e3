/*
 * Reads and prints the variant inside a Value. The accessors test for one exact alternative and
 * fall back to null, nullopt, an empty string or the caller's default on a mismatch, so callers
 * need not check type() first. debugString() instead switches on the type and recurses through
 * lists and maps.
 */
#include "value.h"

#include <cmath>
#include <sstream>

namespace engine {

const Value *Value::find(std::string_view key) const
{
    const auto *map = get<ValueMap>();
    if (!map)
        return nullptr;
    // A linear scan in written order: with duplicate keys the first entry wins, and keys that are
    // not strings are skipped.
    for (const auto &[k, v] : *map) {
        const auto *s = k.get<std::string>();
        if (s && *s == key)
            return &v;
    }
    return nullptr;
}

std::optional<int64_t> Value::toInt() const
{
    if (const auto *i = get<int32_t>())
        return *i;
    if (const auto *l = get<int64_t>())
        return *l;
    return std::nullopt;
}

QString Value::toQString() const
{
    const auto *s = get<std::string>();
    return s ? QString::fromStdString(*s) : QString();
}

bool Value::toBool(bool fallback) const
{
    // Numbers are not converted: an Int32 0 with fallback true gives true.
    const auto *b = get<bool>();
    return b ? *b : fallback;
}

bool Value::operator==(const Value &other) const
{
    // Variants compare the alternative first, so Int32 1 and Int64 1 differ, and maps with the
    // same entries in another order are unequal.
    return m_value == other.m_value;
}

namespace {

template <class T> void writeList(std::ostringstream &out, const std::vector<T> &list)
{
    out << '[';
    // The unary plus promotes uint8_t to int; without it byte 65 would print as the character A.
    for (size_t i = 0; i < list.size(); ++i)
        out << (i ? ", " : "") << +list[i];
    out << ']';
}

} // namespace

std::string Value::debugString() const
{
    std::ostringstream out;
    // type() is the variant's index, so each case may dereference its get() without a null check,
    // as long as Type and Variant list their alternatives in the same order.
    switch (type()) {
    case Type::Null:
        out << "null";
        break;
    case Type::Bool:
        out << (*get<bool>() ? "true" : "false");
        break;
    case Type::Int32:
        out << *get<int32_t>() << "i32";
        break;
    case Type::Int64:
        out << *get<int64_t>() << "i64";
        break;
    case Type::Double:
        out << *get<double>() << 'd';
        break;
    case Type::String:
        out << '"' << *get<std::string>() << '"';
        break;
    case Type::ByteList:
        out << "bytes";
        writeList(out, *get<std::vector<uint8_t>>());
        break;
    case Type::Int32List:
        out << "i32";
        writeList(out, *get<std::vector<int32_t>>());
        break;
    case Type::Int64List:
        out << "i64";
        writeList(out, *get<std::vector<int64_t>>());
        break;
    case Type::DoubleList:
        out << 'd';
        writeList(out, *get<std::vector<double>>());
        break;
    case Type::List: {
        out << '[';
        const auto &list = *get<ValueList>();
        for (size_t i = 0; i < list.size(); ++i)
            out << (i ? ", " : "") << list[i].debugString();
        out << ']';
        break;
    }
    case Type::Map: {
        out << '{';
        const auto &map = *get<ValueMap>();
        for (size_t i = 0; i < map.size(); ++i)
            out << (i ? ", " : "") << map[i].first.debugString() << ": "
                << map[i].second.debugString();
        out << '}';
        break;
    }
    }
    return out.str();
}

} // namespace engine
