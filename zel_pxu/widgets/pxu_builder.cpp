/*
 * Turns server JSON into widgets. A list is grouped into rows, each item's kind is read and looked
 * up in a table of builders, and the builder first parses the properties and then makes the
 * widget, which gets wrapped. Exceptions from reading the kind or from building become an error
 * panel in the item's place, so its siblings are still built. The widgets are returned without a
 * parent, and the caller has to place them.
 */
#include "widgets/pxu_builder.h"

#include "components/pxu_components.h"
#include "core/pxu_kinds.h"
#include "core/pxu_rows.h"
#include "widgets/base_component.h"
#include "widgets/ds_error_widget.h"

#include <QDebug>
#include <QHBoxLayout>

#include <exception>

namespace pxu {

// A line that already starts with the tag is not tagged twice; noquote() keeps qDebug from adding
// quotes and escapes.
void pxuLog(const QString &line)
{
    if (line.startsWith(QLatin1String("[PXU]")))
        qDebug().noquote() << line;
    else
        qDebug().noquote() << QStringLiteral("[PXU] ") + line;
}

// Asking again with the same key and id returns the same form object, so it outlives a rebuild of
// the widgets. A new id under the same key replaces the form in the slot; holders of the old
// pointer keep theirs alive.
std::shared_ptr<ZelPxuForm> ZelPxuState::formFor(const QString &key, const QString &formId)
{
    auto &slot = m_forms[key];
    if (!slot || slot->formId() != formId)
        slot = std::make_shared<ZelPxuForm>(formId, key);
    return slot;
}

// Qt buttons read a single ampersand as a shortcut mark and do not show it, so "A & B" has to be
// passed as "A && B".
QString buttonText(const QString &serverText)
{
    return QString(serverText).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QWidget *errorPanel(const QString &message)
{
    return new DSErrorWidget(message);
}

// The table is filled once, on the first call, in the order of pxuKinds(). A kind with no branch
// below is stored with a null builder, which find() returns as null and build() then reports as
// not supported.
const std::vector<std::pair<QString, std::unique_ptr<PxuWidgetBuilder>>> &PxuBuilder::registry()
{
    static const auto table = [] {
        std::vector<std::pair<QString, std::unique_ptr<PxuWidgetBuilder>>> t;
        for (const QString &kind : pxuKinds()) {
            std::unique_ptr<PxuWidgetBuilder> b;
            if (kind == QLatin1String("page"))
                b = makePageViewBuilder();
            else if (kind == QLatin1String("form"))
                b = makeFormBuilder();
            else if (kind == QLatin1String("section"))
                b = makeSectionBuilder();
            else if (kind == QLatin1String("label"))
                b = makeLabelBuilder();
            else if (kind == QLatin1String("button"))
                b = makeButtonBuilder();
            else if (kind == QLatin1String("image"))
                b = makeImageBuilder();
            else if (kind == QLatin1String("divider"))
                b = makeDividerBuilder();
            else if (kind == QLatin1String("copy"))
                b = makeCopyViewBuilder();
            else if (kind == QLatin1String("table"))
                b = makeTableBuilder();
            else if (kind == QLatin1String("edit"))
                b = makeEditBuilder();
            else if (kind == QLatin1String("phone"))
                b = makePhoneViewBuilder();
            else if (kind == QLatin1String("radio"))
                b = makeRadioViewBuilder();
            else if (kind == QLatin1String("check"))
                b = makeCheckBuilder();
            else if (kind == QLatin1String("toogle"))
                b = makeToogleBuilder();
            else if (kind == QLatin1String("select"))
                b = makeSelectBuilder();
            else if (kind == QLatin1String("multiselect"))
                b = makeMultiSelectBuilder();
            else if (kind == QLatin1String("slider"))
                b = makeSliderBuilder();
            t.emplace_back(kind, std::move(b));
        }
        return t;
    }();
    return table;
}

// The table owns the builder and lives as long as the program, so callers may keep the pointer but
// must not delete it.
const PxuWidgetBuilder *PxuBuilder::find(const QString &kind)
{
    for (const auto &[k, b] : registry())
        if (k == kind)
            return b.get();
    return nullptr;
}

// Stands in where nothing is to be shown, so callers get a real widget and need no null check
// before laying it out.
QWidget *PxuBuilder::emptyBox()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("pxu_empty"));
    w->setFixedSize(0, 0);
    return w;
}

QWidget *PxuBuilder::build(const QString &name, ZelPxuState &state, const ZelPxuParent &parent,
                           const Json &map)
{
    const PxuWidgetBuilder *builder = find(name);
    if (!builder) {
        pxuLog(QStringLiteral("WARNING: not supported widgetName: ") + name);
        return emptyBox();
    }
    // Exceptions are not caught here, so callers that must not fail go through buildGuarded().
    std::shared_ptr<PropsBase> props = builder->props(map);
    // An invisible component is not built at all, unlike one hidden by style sheet, which is built
    // and then hidden by its wrapper.
    if (!props->isVisible())
        return emptyBox();
    QWidget *child = builder->build(state, parent, props);
    // The pointer is moved only now, since the builder above still needed it; builder and wrapper
    // are given the same properties object.
    return new BaseComponent(state, std::move(props), child);
}

// The second handler also takes thrown values that are not std::exception, so the failure ends
// here either way and the log and the panel show the same text.
QWidget *PxuBuilder::buildGuarded(const QString &name, ZelPxuState &state,
                                  const ZelPxuParent &parent, const Json &map)
{
    QString error;
    try {
        return build(name, state, parent, map);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    pxuLog(QStringLiteral("Unknown exception: ") + error);
    return errorPanel(QStringLiteral("Unknown exception:\n") + error);
}

QWidget *PxuBuilder::buildFromMap(ZelPxuState &state, const ZelPxuParent &parent, const Json &map)
{
    QString kind;
    try {
        // Reading the kind can throw before buildGuarded() is entered, so it has a handler of its
        // own.
        kind = kindOf(map);
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        pxuLog(QStringLiteral("Unknown exception: ") + error);
        return errorPanel(QStringLiteral("Unknown exception:\n") + error);
    }
    return buildGuarded(kind, state, parent, map);
}

// Each entry from groupRows() holds indexes into items, not the items themselves. An entry that is
// not a row stands for its first index alone and is added without a row widget.
QList<QWidget *> PxuBuilder::buildFromList(ZelPxuState &state, const ZelPxuParent &parent,
                                           const Json &items)
{
    QList<QWidget *> out;
    for (const PxuRowEntry &entry : groupRows(items)) {
        if (!entry.row) {
            out.append(buildFromMap(state, parent, items[size_t(entry.items.first())]));
            continue;
        }
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("pxu_row"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int i = 0; i < entry.items.size(); ++i) {
            QWidget *w = buildFromMap(state, parent, items[size_t(entry.items[i])]);
            // natural runs parallel to entry.items. With true, false, false the first widget grows
            // no wider than its size hint, and the other two share the remaining width with equal
            // stretch.
            if (entry.natural[i]) {
                w->setSizePolicy(QSizePolicy::Maximum, w->sizePolicy().verticalPolicy());
                layout->addWidget(w, 0, Qt::AlignTop);
            } else {
                layout->addWidget(w, 1, Qt::AlignTop);
            }
        }
        // An empty row still yields a widget, so the result keeps one widget per entry, but it
        // takes no height.
        if (entry.items.isEmpty())
            row->setFixedHeight(0);
        out.append(row);
    }
    return out;
}

} // namespace pxu
