#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace zel {

// Every wire value is read through this one JSON type: it keeps key order and
// tells integers from doubles.
using Json = nlohmann::ordered_json;

// A key of a record holds a value of the wrong JSON type. It fails the whole
// parse and reaches the caller of the server method that read the reply.
class ModelTypeError : public std::runtime_error
{
public:
    ModelTypeError(QString model, QString field, QString expected, QString actualType);

    const QString &model() const { return m_model; }
    const QString &field() const { return m_field; }
    const QString &expected() const { return m_expected; }
    const QString &actualType() const { return m_actualType; }

private:
    QString m_model;
    QString m_field;
    QString m_expected;
    QString m_actualType;
};

// The readers below take the record's name for the error they may raise. A
// value that is not an object reads as one without keys.
namespace jr {

// The value under key, or nullptr when it is absent or the holder is no object.
const Json *find(const Json &object, const char *key);
// Absent or JSON null: the rules give the default for both.
bool isMissing(const Json *value);

// Strict: the stated JSON type, absent or null gives the default, anything else fails.
qint64 strictInt(const Json &object, const char *key, qint64 fallback, const char *model);
QString strictText(const Json &object, const char *key, const QString &fallback, const char *model);
// Strict and required: absent or null fails as well.
qint64 requiredInt(const Json &object, const char *key, const char *model);
QString requiredText(const Json &object, const char *key, const char *model);
std::optional<QString> optionalText(const Json &object, const char *key, const char *model);
// Strict object: absent or null gives nullptr, an object is returned, anything else fails.
const Json *strictObject(const Json &object, const char *key, const char *model);

// Text form: any value as its text; absent (or null) gives the default.
QString textOf(const Json &value);
QString textForm(const Json &object, const char *key, const QString &fallback = {});

// Lenient integer: an integer directly, anything else through its text as a
// decimal integer; absent or unparsable gives the default.
std::optional<qint64> lenientIntOf(const Json &value);
qint64 lenientInt(const Json &object, const char *key, qint64 fallback);

// True flag: only the JSON boolean true.
bool trueFlag(const Json &object, const char *key);

// The notification centre's rules: absent or null is empty text, anything else
// its text form; integers directly, other numbers cut, texts parsed (0 when
// unparsable), everything else 0.
QString centreText(const Json &object, const char *key);
qint64 centreIntOf(const Json *value);
qint64 centreInt(const Json &object, const char *key);

// A decimal integer text, or nothing.
std::optional<qint64> parseDecimal(const QString &text);

QString typeName(const Json &value);

} // namespace jr

} // namespace zel
