/*
 * Shows a searchable list of scripts and reports the one that is tapped. The loader fetches the
 * whole list once per load, and typing only filters the items already held, without another
 * request. Both paths end in rebuild(), which throws the old body away and builds a new one from
 * m_loading, m_failed, m_items and the query text. Those fields must therefore be set before
 * rebuild() is called. The popup function at the end wraps the widget in a modal sheet, which
 * closes when a script is picked.
 */
#include "script_picker_widget.h"

#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/guard/guarded.h"
#include "kit_empty_state.h"
#include "kit_search_field.h"
#include "kit_skeleton_row.h"
#include "utils/detached.h"
#include "widgets/linked_actors/linked_actor_tile.h"
#include "widgets/ui/popup_service.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"

#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

QList<ZelActorRef> ScriptPickerWidget::filter(const QList<ZelActorRef> &items, const QString &query)
{
    // Spaces around the query and letter case are ignored: " Rep " becomes "rep" and matches
    // "Monthly Report". A query of spaces alone returns the full list.
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return items;
    QList<ZelActorRef> shown;
    for (const ZelActorRef &item : items)
        if (item.title.toLower().contains(q))
            shown << item;
    return shown;
}

ScriptPickerWidget::ScriptPickerWidget(Loader loader,
                                       std::function<void(const ZelActorRef &)> onPick,
                                       QWidget *parent)
    : ZelWidget(parent)
    , m_loader(std::move(loader))
    , m_onPick(std::move(onPick))
    , m_query(new QLineEdit(this))
    , m_progress(new QProgressBar)
    , m_bodyHost(new QVBoxLayout)
{
    setObjectName(QStringLiteral("ScriptPickerWidget"));
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_search = new KitSearchField(m_query, t.smartFormScriptTitleHint());
    // An equal minimum and maximum turn a QProgressBar into a busy indicator with no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    m_progress->hide();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_progress);
    auto *searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(16, 12, 16, 8);
    searchBox->addWidget(m_search);
    column->addLayout(searchBox);
    m_bodyHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_bodyHost, 1);
    setMinimumHeight(360);
    connect(m_query, &QLineEdit::textChanged, this, [this] { rebuild(); });
    // Comes last because the coroutine runs up to its first wait inside this call, and its
    // rebuild() already needs the progress bar, the query field and the body layout.
    load();
}

void ScriptPickerWidget::load()
{
    detached(loadAsync(), QStringLiteral("smart_form_scripts_list"));
}

QCoro::Task<> ScriptPickerWidget::loadAsync()
{
    // The picker can be closed while the request runs. The pointer then turns null, and the check
    // after the wait returns before any member is touched.
    const QPointer<ScriptPickerWidget> self(this);
    m_loading = true;
    m_failed = false;
    rebuild();
    // The request works on its own copy of the loader, so it does not depend on the widget's
    // member staying alive.
    const Loader loader = m_loader;
    auto task =
        guardedAsync([loader] { return loader(); }, QStringLiteral("smart_form_scripts_list"));
    std::optional<QList<ZelActorRef>> result = co_await std::move(task);
    if (!self)
        co_return;
    m_loading = false;
    // A failed load gives an empty optional, which also drops the items of an earlier load. An
    // empty list is a success and leads to the "no scripts" message instead.
    m_items = result;
    m_failed = !result.has_value();
    rebuild();
}

void ScriptPickerWidget::rebuild()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // The thin bar is for a load that runs while items are already held; without items the
    // skeleton rows stand in for it.
    m_progress->setVisible(m_loading && m_items.has_value());
    if (m_body) {
        // The retry button sits inside this body and its click leads here through load(), so
        // deleting the body at once would destroy the button during its own signal. Hiding it
        // first keeps the old and new bodies from showing together until the event loop deletes
        // it.
        m_body->hide();
        m_body->deleteLater();
    }
    // These point into the old body, so they are cleared before the new one is built.
    m_tiles.clear();
    m_retry = nullptr;
    m_message.clear();
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<ZelActorRef> shown =
        filter(m_items.value_or(QList<ZelActorRef>()), m_query->text());
    // The order of the cases matters. Failure comes first, and held items come before loading, so
    // a list stays visible during a reload. With three items and a query that matches none, shown
    // is empty but m_items is set, which gives the "none found" case.
    if (m_failed) {
        m_bodyKind = Body::failed;
        m_message = t.smartFormScriptsLoadFailed();
        column->addSpacing(24);
        column->addWidget(new EmptyWidgetBox(m_message));
        m_retry = new QPushButton(t.commonRetry());
        m_retry->setObjectName(QStringLiteral("scripts-retry"));
        m_retry->setFlat(true);
        connect(m_retry, &QPushButton::clicked, this, [this] { load(); });
        column->addWidget(m_retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else if (m_items && !shown.isEmpty()) {
        m_bodyKind = Body::list;
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const ZelActorRef &item : shown) {
            // The tile's callback keeps its own copies of the handler and the item and does not
            // reach back into the picker.
            const auto onPick = m_onPick;
            auto *tile = new LinkedActorTile(item, nullptr, [onPick, item] {
                if (onPick)
                    onPick(item);
            });
            m_tiles << tile;
            rows->addWidget(tile);
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
    } else if (m_items) {
        m_bodyKind = Body::noneFound;
        m_message = t.smartFormNoScripts();
        column->addSpacing(24);
        column->addWidget(new EmptyWidgetBox(m_message));
        column->addStretch(1);
    } else if (m_loading) {
        m_bodyKind = Body::skeletons;
        for (int i = 0; i < 5; ++i)
            column->addWidget(new KitSkeletonRow(36, QMargins(16, 8, 16, 8)));
        column->addStretch(1);
    } else {
        // Left for no items, no failure and no running load. loadAsync() sets m_loading before its
        // first rebuild(), so a load does not pass through here.
        m_bodyKind = Body::none;
    }
    m_bodyHost->addWidget(m_body, 1);
}

ZelModalSheet *showScriptPickerPopup(QWidget *context, QString accId,
                                     std::function<void(const ZelActorRef &)> onPick,
                                     qint64 scriptsFormId)
{
    // The pick callback is made before the sheet exists, so both share this holder, which is
    // filled once the popup is shown. The inner QPointer turns null if the sheet is destroyed
    // first.
    auto sheet = std::make_shared<QPointer<ZelModalSheet>>();
    auto *picker = new ScriptPickerWidget(
        [accId, scriptsFormId] { return zelApi().actorSearch.listByForm(accId, scriptsFormId); },
        [sheet, onPick](const ZelActorRef &script) {
            // The sheet is dismissed before onPick runs, so a handler that opens another popup
            // does so after this one was told to close.
            if (*sheet)
                (*sheet)->dismiss();
            if (onPick)
                onPick(script);
        });
    const AppLocalizations &t = ZelL10nContext::l10n(context);
    *sheet = PopupService::showModalPopup(picker, context, t.smartFormSelectScript());
    return *sheet;
}

} // namespace zel
