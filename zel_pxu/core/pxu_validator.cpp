/*
 * Looks up message texts, applies the required-field rule and checks a page schema before it is
 * built. PxuValidator takes its text from Localization, while the schema validator collects its
 * own errors, which message() joins into one text. ZelPxuSchemaValidator keeps a reference to the
 * schema, so the schema must outlive it.
 */
#include "core/pxu_validator.h"

#include <QHash>
#include <QStringList>

namespace pxu {

namespace {
struct Entry
{
    const char *key;
    const char *en;
    const char *ru;
    const char *uk;
};
const Entry kMessages[] = {
    {"error_build", "Could not display content", "Не удалось отобразить содержимое",
     "Не вдалося відобразити вміст"},
    {"validator_required", "Field should be filled", "Поле должно быть заполнено",
     "Поле має бути заповнено"},
    {"validator_bad_format", "Invalid data format", "Неверный формат данных",
     "Невірний формат даних"},
    {"validator_min_count", "Need to choose a minimum", "Нужно выбрать минимум",
     "Потрібно вибрати мінімум"},
    {"validator_max_count", "You can choose no more than", "Можно выбрать не более чем",
     "Можна вибрати не більше ніж"},
    {"validator_min", "Minimum value", "Минимальное значение", "Мінімальне значення"},
    {"validator_max", "Maximum value", "Максимальное значение", "Максимальне значення"},
    {"validator_min_length", "Minimum number of characters", "Минимальное количество символов",
     "Мінімальна кількість символів"},
    {"validator_max_length", "Maximum number of characters", "Максимальное количество символов",
     "Максимальне кількість символів"},
    {"validator_date", "Invalid date", "Неправильная дата", "Невірна дата"},
};
} // namespace

QString Localization::get(const QString &key, const QString &language)
{
    for (const Entry &e : kMessages) {
        // Keys are compared exactly, and the first match decides the result.
        if (key != QLatin1String(e.key))
            continue;
        if (language == QLatin1String("en"))
            return QString::fromUtf8(e.en);
        if (language == QLatin1String("ru"))
            return QString::fromUtf8(e.ru);
        if (language == QLatin1String("uk"))
            return QString::fromUtf8(e.uk);
        // A known key with another language gives the key, not the English text:
        // get("validator_min", "de") returns "validator_min".
        return key;
    }
    return key;
}

std::optional<QString> PxuValidator::validate(const std::optional<QString> &value,
                                              const PropsBase &props)
{
    // Disabled wins over required, so a disabled field passes even when empty. The value is only
    // tested for being empty, never for its format, and the message is in English whatever the
    // page's language.
    if (!props.disabled && props.required && (!value || value->isEmpty()))
        return Localization::get(QStringLiteral("validator_required"), QStringLiteral("en"));
    return std::nullopt;
}

QStringList ZelPxuSchemaValidator::validate()
{
    // Only presence is tested: a "forms" of any type but null passes. Errors are appended to
    // m_errors, which lives as long as the object, so one call per instance lists each error once.
    const Json *forms = member(m_schema, "forms");
    if (!forms || forms->is_null())
        m_errors << QStringLiteral("forms not first element");
    return m_errors;
}

QString ZelPxuSchemaValidator::message(const QStringList &errors)
{
    QString out;
    // The number is filled in before the error text, so a "%1" inside an error is not taken for a
    // placeholder. One error gives " 1. forms not first element\n"; an empty list gives an empty
    // text.
    for (int i = 0; i < errors.size(); ++i)
        out += QStringLiteral(" %1. %2\n").arg(i + 1).arg(errors[i]);
    return out;
}

} // namespace pxu
