#pragma once

#include "core/css_helper.h"
#include "core/pxu_json.h"
#include "core/pxu_submit.h"
#include "core/zel_pxu_form.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace pxu {

using ZelPxuActionCallback = std::function<void(const ZelPxuActionSubmit &)>;

// The render state of one form view: handed to every component builder.
struct ZelPxuState
{
    // Prefixes the keys of all components, so that two view states never share state.
    QString uniqueKey;
    ZelPxuActionCallback onAction;
    CssHelper css;
    QString pageName;
    // The host's schema: the very object the view merges changes into.
    std::shared_ptr<Json> schema;
    // The page component's view, set at each of its builds.
    QPointer<QWidget> pageContext;
    // Turns the busy overlay on (spinner when true).
    std::function<void(bool)> loading;

    // The value store of a form, kept for the life of this state across
    // rebuilds of the view (keyed by the form's id and position).
    std::shared_ptr<ZelPxuForm> formFor(const QString &key, const QString &formId);
    // The position of the next form in the page being built.
    int nextFormIndex = 0;
    // What each input holds (text, choice, flag, slider position), by its
    // kind, form, section and id, so that a rebuild of the view keeps what the
    // user entered while the component's id stays the same (and two forms or
    // sections that use one id each keep their own).
    std::map<QString, Json> keptInputs;
    // The number of the view's current build, and views a build may hand
    // over to the next one when their part of the schema is unchanged (a
    // table of thousands of cells costs more to build again than to compare).
    int build = 0;
    struct KeptView
    {
        QPointer<QWidget> view;
        int build = 0;
    };
    std::map<QString, KeptView> keptViews;

private:
    QMap<QString, std::shared_ptr<ZelPxuForm>> m_forms;
};

// A marker made once per build of the view and handed down unchanged.
struct ZelPxuDirection
{
};

// The context handed down the component tree.
struct ZelPxuParent
{
    std::shared_ptr<ZelPxuForm> form; // none above the form level
    std::shared_ptr<ZelPxuDirection> direction;
    QString sectionId; // "" above the section level

    ZelPxuParent copyWith(std::optional<std::shared_ptr<ZelPxuForm>> newForm,
                          std::optional<QString> newSectionId) const
    {
        return ZelPxuParent{newForm ? *newForm : form, direction,
                            newSectionId ? *newSectionId : sectionId};
    }
};

// Writes one debug line of the package; lines begin with "[PXU]".
void pxuLog(const QString &line);

} // namespace pxu
