/*
 * Gathers the values of a form and runs its validation. Inputs register as fields; getCurrentData
 * asks each to save itself, lays the saved values over the initial and extra data, and empties the
 * store. Fields are held as plain pointers and not owned, so each must be removed before it is
 * destroyed.
 */
#include "core/zel_pxu_form.h"

#include <QStringList>

namespace pxu {

void ZelPxuForm::save(const QString &id, const Json &value)
{
    if (id.isEmpty())
        return;
    // Dots are one fewer than parts: 63 dots make 64 parts and are split, 64 dots are kept whole.
    if (id.count(QLatin1Char('.')) >= kMaxIdParts) {
        m_values[id.toStdString()] = value;
        return;
    }
    const QStringList parts = id.split(QLatin1Char('.'));
    if (parts.size() == 1) {
        m_values[id.toStdString()] = value;
        return;
    }
    Json *current = &m_values;
    for (int i = 0; i < parts.size(); ++i) {
        const std::string key = parts[i].toStdString();
        if (i == parts.size() - 1) {
            (*current)[key] = value;
            return;
        }
        Json &entry = (*current)[key];
        // A plain value in the way is replaced by a map: saving 1 as "a" and then 2 as "a.b"
        // leaves {"a": {"b": 2}}.
        if (!entry.is_object())
            entry = Json::object();
        current = &entry;
    }
}

Json ZelPxuForm::getCurrentData(const Json &extra)
{
    Json result = m_initialData;
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it)
            result[it.key()] = it.value();
    // Runs over a copy of the list, so a field may register or unregister others meanwhile. It
    // must come before m_values is merged below.
    for (PxuFormField *field : QList<PxuFormField *>(m_fields))
        field->saveField(*this);
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        result[it.key()] = it.value();
    m_values = Json::object();
    return result;
}

void ZelPxuForm::addField(PxuFormField *field)
{
    if (!m_fields.contains(field))
        m_fields.append(field);
}

void ZelPxuForm::removeField(PxuFormField *field)
{
    m_fields.removeAll(field);
    // Also dropped here, so that invalidFields() keeps no pointer to a field that is gone.
    m_invalid.removeAll(field);
}

bool ZelPxuForm::validate()
{
    m_invalid.clear();
    // Does not stop at the first failure, so every invalid field gets to show its message.
    for (PxuFormField *field : QList<PxuFormField *>(m_fields))
        if (!field->validateField())
            m_invalid.append(field);
    return m_invalid.isEmpty();
}

} // namespace pxu
