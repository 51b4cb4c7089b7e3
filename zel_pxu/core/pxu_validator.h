#pragma once

#include "core/pxu_props.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pxu {

// The package's own message table: key -> language ("en", "ru", "uk") -> text.
class Localization
{
public:
    // The entry of the key and language, else the key itself.
    static QString get(const QString &key, const QString &language);
};

// The required-field rule of the input components.
class PxuValidator
{
public:
    // "Field should be filled" when the component is required, not disabled,
    // and the value is none or empty (a single blank passes); else none.
    static std::optional<QString> validate(const std::optional<QString> &value,
                                           const PropsBase &props);
};

// The one check of a page schema before it is built.
class ZelPxuSchemaValidator
{
public:
    explicit ZelPxuSchemaValidator(const Json &schema)
        : m_schema(schema)
    {}
    // The errors found: "forms not first element" when "forms" is absent or null.
    QStringList validate();
    // The message raised for a list of errors: " 1. error\n" per error.
    static QString message(const QStringList &errors);

private:
    const Json &m_schema;
    QStringList m_errors;
};

} // namespace pxu
