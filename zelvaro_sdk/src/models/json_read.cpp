/*
 * Reads single values out of parsed JSON under several degrees of tolerance. The strict readers
 * throw ModelTypeError through fail or failMissing, the lenient and centre readers fall back to a
 * default, and each of them reaches its key through find, so a holder that is no object behaves
 * like an empty one. Text conversion goes through textOf and number parsing through parseDecimal,
 * so a change in either shifts several readers at once.
 */
#include "models/json_read.h"

#include <cmath>
#include <limits>

namespace zel {

// The base class is initialised before the members, so the message is built from the parameters
// while they still hold their text; only then are they moved. A number under "type" of EventMsg
// reads "type error in EventMsg.type: expected String, got number".
ModelTypeError::ModelTypeError(QString model, QString field, QString expected, QString actualType)
    : std::runtime_error(QString(QStringLiteral("type error in ") + model + QLatin1Char('.') +
                                 field + QStringLiteral(": expected ") + expected +
                                 QStringLiteral(", got ") + actualType)
                             .toStdString())
    , m_model(std::move(model))
    , m_field(std::move(field))
    , m_expected(std::move(expected))
    , m_actualType(std::move(actualType))
{}

namespace jr {

namespace {

[[noreturn]] void fail(const char *model, const char *key, const char *expected, const Json &value)
{
    throw ModelTypeError(QString::fromLatin1(model), QString::fromLatin1(key),
                         QString::fromLatin1(expected), typeName(value));
}

[[noreturn]] void failMissing(const char *model, const char *key, const char *expected)
{
    throw ModelTypeError(QString::fromLatin1(model), QString::fromLatin1(key),
                         QString::fromLatin1(expected), QStringLiteral("null"));
}

} // namespace

QString typeName(const Json &value)
{
    return QString::fromLatin1(value.type_name());
}

// The pointer leads into the object itself, so it is valid only while that object lives and is not
// changed.
const Json *find(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isMissing(const Json *value)
{
    return value == nullptr || value->is_null();
}

qint64 strictInt(const Json &object, const char *key, qint64 fallback, const char *model)
{
    const Json *v = find(object, key);
    if (isMissing(v))
        return fallback;
    // A JSON 1.0 is a floating-point number and fails here, although its value is whole.
    if (!v->is_number_integer())
        fail(model, key, "int", *v);
    return v->get<qint64>();
}

QString strictText(const Json &object, const char *key, const QString &fallback, const char *model)
{
    const Json *v = find(object, key);
    if (isMissing(v))
        return fallback;
    if (!v->is_string())
        fail(model, key, "String", *v);
    return QString::fromStdString(v->get_ref<const std::string &>());
}

qint64 requiredInt(const Json &object, const char *key, const char *model)
{
    const Json *v = find(object, key);
    if (isMissing(v))
        failMissing(model, key, "int");
    // The second lookup adds the type check; its default of 0 is never used, since a missing value
    // has already thrown.
    return strictInt(object, key, 0, model);
}

QString requiredText(const Json &object, const char *key, const char *model)
{
    const Json *v = find(object, key);
    if (isMissing(v))
        failMissing(model, key, "String");
    return strictText(object, key, {}, model);
}

std::optional<QString> optionalText(const Json &object, const char *key, const char *model)
{
    // An empty text that is present comes back as a set optional, which keeps it apart from an
    // absent key.
    if (isMissing(find(object, key)))
        return std::nullopt;
    return strictText(object, key, {}, model);
}

const Json *strictObject(const Json &object, const char *key, const char *model)
{
    const Json *v = find(object, key);
    if (isMissing(v))
        return nullptr;
    if (!v->is_object())
        fail(model, key, "Map", *v);
    return v;
}

QString textOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    if (value.is_null())
        return {};
    // Other types become their compact JSON: 42 gives "42", true gives "true".
    return QString::fromStdString(value.dump());
}

QString textForm(const Json &object, const char *key, const QString &fallback)
{
    const Json *v = find(object, key);
    return isMissing(v) ? fallback : textOf(*v);
}

std::optional<qint64> parseDecimal(const QString &text)
{
    // " 42 " gives 42; "4.5", an empty text and a number beyond 64 bits give nothing.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<qint64> lenientIntOf(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_null())
        return std::nullopt;
    // A JSON 1.0 turns into the text "1.0", which is no decimal integer, so it gives nothing.
    return parseDecimal(textOf(value));
}

qint64 lenientInt(const Json &object, const char *key, qint64 fallback)
{
    const Json *v = find(object, key);
    if (v == nullptr)
        return fallback;
    return lenientIntOf(*v).value_or(fallback);
}

bool trueFlag(const Json &object, const char *key)
{
    const Json *v = find(object, key);
    // The type test must come before get, which throws for a value that is not a boolean.
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

QString centreText(const Json &object, const char *key)
{
    const Json *v = find(object, key);
    return isMissing(v) ? QString() : textOf(*v);
}

qint64 centreIntOf(const Json *value)
{
    if (value == nullptr)
        return 0;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        // Cuts towards zero: 2.9 becomes 2 and -2.9 becomes -2. The bounds lie just inside the
        // 64-bit range, which keeps the cast below defined.
        const double d = std::trunc(value->get<double>());
        // A value outside the integer range (or NaN) has no integer part to keep.
        if (!(d >= -9.2e18 && d <= 9.2e18))
            return 0;
        return qint64(d);
    }
    // Texts are parsed, not cut, so "2.9" gives 0 where the number 2.9 gives 2.
    if (value->is_string())
        return parseDecimal(textOf(*value)).value_or(0);
    return 0;
}

qint64 centreInt(const Json &object, const char *key)
{
    return centreIntOf(find(object, key));
}

} // namespace jr

} // namespace zel
