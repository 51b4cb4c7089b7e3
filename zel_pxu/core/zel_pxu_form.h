#pragma once

#include "core/pxu_json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace pxu {

class ZelPxuForm;

// An input field of a form: the form asks it to validate and to save its
// value. Input components register one while they are shown.
class PxuFormField
{
public:
    virtual ~PxuFormField() = default;
    // Runs the field's validator, shows its message; true when valid.
    virtual bool validateField() = 0;
    // Saves the current value into the form (ZelPxuForm::save with its id).
    virtual void saveField(ZelPxuForm &form) = 0;
    // The field's view, to bring it into view; none when it has none.
    virtual QObject *fieldObject() { return nullptr; }
};

// The values of one form of a page schema: what its input components saved
// since the last collection. One per form component, for the life of its state.
class ZelPxuForm
{
public:
    explicit ZelPxuForm(QString formId, QString stateKey = {})
        : m_formId(std::move(formId))
        , m_stateKey(std::move(stateKey))
    {}

    const QString &formId() const { return m_formId; }
    // Tells this form from the page's other forms (its position and id), so
    // that what its inputs hold is kept apart from theirs.
    const QString &stateKey() const { return m_stateKey; }
    const Json &initialData() const { return m_initialData; }
    const Json &values() const { return m_values; }

    // The most parts a dotted id is split into.
    static constexpr int kMaxIdParts = 64;

    // Records a component's value; an id with dots is a path of nested maps.
    // An id of more than kMaxIdParts parts is kept whole as one key: reading
    // and sending the values recurse per level. An empty id saves nothing.
    void save(const QString &id, const Json &value);
    // The collected values: initial data, then extra, then what every field
    // saves now, top-level keys replacing. Empties the values.
    Json getCurrentData(const Json &extra = Json::object());

    // The fields of the form's validation scope, in registration order.
    void addField(PxuFormField *field);
    void removeField(PxuFormField *field);
    const QList<PxuFormField *> &fields() const { return m_fields; }
    // Validates every field of this form (and only of it); true when all pass.
    bool validate();
    // The fields that failed the last validation, in registration order.
    const QList<PxuFormField *> &invalidFields() const { return m_invalid; }

    // Brings the first invalid field into view; set by the form's view.
    std::function<void()> scrollToFirstError;

private:
    QString m_formId;
    QString m_stateKey;
    Json m_initialData = Json::object();
    Json m_values = Json::object();
    QList<PxuFormField *> m_fields;
    QList<PxuFormField *> m_invalid;
};

} // namespace pxu
