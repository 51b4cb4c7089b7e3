#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace pxu {

// Every schema value keeps the server's key order and tells integers from
// doubles (7.0 stays a double), as the wire gave it.
using Json = nlohmann::ordered_json;

// A key of a schema element holds a value of the wrong JSON type. Raised while
// a component's properties are read; the view shows the error panel in the
// component's place.
class PxuTypeError : public std::runtime_error
{
public:
    explicit PxuTypeError(const QString &message);
    QString text() const { return QString::fromUtf8(what()); }
};

// The text form of a JSON value: a text as it is, a whole number by its
// digits, any other number as the shortest decimal that reads back the same
// and always with a fractional part (7.0, 42.0, 37.5, 1e+21, 1e-7), null as
// "null", booleans as "true"/"false", lists as "[a, b]" and maps as
// "{k: v}". Nesting deeper than a few hundred levels is cut with "...".
QString textForm(const Json &value);
// The text form of a double alone.
QString doubleText(double value);

// The name of a JSON value's type, for error messages.
QString typeName(const Json &value);

// The value under key, or nullptr when absent or when object is no map.
const Json *member(const Json &object, const char *key);

// Readers that raise PxuTypeError naming the kind and the key.
// A text, or fallback when absent or null; any other type fails.
QString readText(const Json &object, const char *key, const char *kind,
                 const QString &fallback = {});
// The text form of any value; fallback when absent or null.
QString readTextForm(const Json &object, const char *key, const QString &fallback = {});
// A list (empty when absent or null); any other type fails.
Json readList(const Json &object, const char *key, const char *kind);
// A map (empty when absent or null); any other type fails.
Json readMap(const Json &object, const char *key, const char *kind);
// True only for the JSON boolean true.
bool readTrue(const Json &object, const char *key);

// The deepest nesting of maps and lists in value (a plain value is 0), counted
// without recursion, stopping once the depth passes limit.
int jsonDepth(const Json &value, int limit);

} // namespace pxu
