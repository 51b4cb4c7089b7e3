/*
 * Turns parsed JSON values into text and typed fields. The readers look a key up through member
 * and treat an absent key and null alike; the strict ones raise PxuTypeError through wrongType on
 * any other mismatch. Text forms are built by one recursive append into a single string, with
 * doubles handed to doubleText. No state is kept between calls, and the readers return copies,
 * while member returns a pointer into the caller's object.
 */
#include "core/pxu_json.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <vector>

namespace pxu {

PxuTypeError::PxuTypeError(const QString &message)
    : std::runtime_error(message.toStdString())
{}

namespace {
constexpr int kTextFormDepth = 256;

// Texts go in without quotes or escapes, so ["a, b"] and ["a", "b"] both give [a, b]: the result
// cannot be parsed back.
void appendText(QString &out, const Json &value, int depth)
{
    // The root is depth 0, so a value at depth 257 is replaced, whatever its type. The cut bounds
    // the recursion, which could otherwise exhaust the stack.
    if (depth > kTextFormDepth) {
        out += QStringLiteral("...");
        return;
    }
    switch (value.type()) {
    case Json::value_t::string:
        out += QString::fromStdString(value.get_ref<const std::string &>());
        return;
    case Json::value_t::number_integer:
        out += QString::number(value.get<qint64>());
        return;
    // Values above the qint64 maximum would not survive a signed read.
    case Json::value_t::number_unsigned:
        out += QString::number(value.get<quint64>());
        return;
    case Json::value_t::number_float:
        out += doubleText(value.get<double>());
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        return;
    case Json::value_t::array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const Json &item : value) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            appendText(out, item, depth + 1);
        }
        out += QLatin1Char(']');
        return;
    }
    case Json::value_t::object: {
        out += QLatin1Char('{');
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += QString::fromStdString(it.key()) + QStringLiteral(": ");
            appendText(out, it.value(), depth + 1);
        }
        out += QLatin1Char('}');
        return;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
    case Json::value_t::null:
        out += QStringLiteral("null");
        return;
    }
}
} // namespace

QString doubleText(double value)
{
    // NaN and the infinities must leave here: to_chars writes them without an exponent, so the
    // search for 'e' below would find nothing.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    // The shortest digits that read back the same, in scientific form.
    char buf[64];
    // The longest result, such as -1.7976931348623157e+308, takes 24 characters, so the buffer
    // cannot run out.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    const int exponent = std::stoi(sci.substr(e + 1));
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    std::string out;
    if (exponent >= 21 || exponent < -6) {
        // Exponent form: d[.ddd]e+N or e-N.
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        out += 'e';
        out += exponent >= 0 ? '+' : '-';
        out += std::to_string(std::abs(exponent));
    } else if (exponent >= 0) {
        // The count of digits before the point. 37.5 gives digits 375 and exponent 1, so the split
        // falls after two digits; 42 gives digits 42, which fill both places and get .0 appended.
        const size_t intLen = size_t(exponent) + 1;
        if (digits.size() <= intLen) {
            out = digits + std::string(intLen - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, intLen) + '.' + digits.substr(intLen);
        }
    } else {
        // 0.00025 has digits 25 and exponent -4, so three zeros go between the point and the
        // digits.
        out = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    }
    if (negative)
        out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}

QString textForm(const Json &value)
{
    QString out;
    appendText(out, value, 0);
    return out;
}

QString typeName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return QStringLiteral("String");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("int");
    case Json::value_t::number_float:
        return QStringLiteral("double");
    case Json::value_t::boolean:
        return QStringLiteral("bool");
    case Json::value_t::array:
        return QStringLiteral("List");
    case Json::value_t::object:
        return QStringLiteral("Map");
    default:
        return QStringLiteral("Null");
    }
}

// The pointer refers into object, so it holds only while object lives and is not changed; adding a
// key can move the entries.
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

namespace {
[[noreturn]] void wrongType(const char *kind, const char *key, const char *expected,
                            const Json &value)
{
    // One arg call with all four texts fills the places in a single pass, so a percent sign in a
    // key is not taken for a place marker. A result reads: type 'int' is not a subtype of type
    // 'String?' of 'id' in edit.
    throw PxuTypeError(QStringLiteral("type '%1' is not a subtype of type '%2' of '%3' in %4")
                           .arg(typeName(value), QLatin1String(expected), QLatin1String(key),
                                QLatin1String(kind)));
}
} // namespace

QString readText(const Json &object, const char *key, const char *kind, const QString &fallback)
{
    const Json *v = member(object, key);
    if (!v || v->is_null())
        return fallback;
    if (!v->is_string())
        wrongType(kind, key, "String?", *v);
    return QString::fromStdString(v->get_ref<const std::string &>());
}

QString readTextForm(const Json &object, const char *key, const QString &fallback)
{
    const Json *v = member(object, key);
    if (!v || v->is_null())
        return fallback;
    return textForm(*v);
}

Json readList(const Json &object, const char *key, const char *kind)
{
    const Json *v = member(object, key);
    if (!v || v->is_null())
        return Json::array();
    if (!v->is_array())
        wrongType(kind, key, "List<dynamic>?", *v);
    return *v;
}

Json readMap(const Json &object, const char *key, const char *kind)
{
    const Json *v = member(object, key);
    if (!v || v->is_null())
        return Json::object();
    if (!v->is_object())
        wrongType(kind, key, "Map<String, dynamic>?", *v);
    return *v;
}

bool readTrue(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

int jsonDepth(const Json &value, int limit)
{
    struct Frame
    {
        const Json *node;
        int depth;
    };
    std::vector<Frame> stack{{&value, 0}};
    int deepest = 0;
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        if (!f.node->is_structured())
            continue;
        // A container counts one more than its parent, so [] is 1 and [[1]] is 2.
        const int d = f.depth + 1;
        deepest = std::max(deepest, d);
        // With a limit of 0 or more this returns limit + 1, which says only that the limit was
        // passed, not the true depth.
        if (deepest > limit)
            return deepest;
        for (const Json &child : *f.node)
            stack.push_back({&child, d});
    }
    return deepest;
}

} // namespace pxu
