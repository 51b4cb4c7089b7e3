/*
 * Lets the user choose a form, search its actors by title or by field values, and pick one. Forms
 * load first; their arrival builds the header, whose controls start searches. The two coroutines
 * write their outcome into shared members and call changed, which rebuilds the body from that
 * state and then emits stateChanged. The widget may be gone after a co_await, so both hold a
 * QPointer to it and their own reference to the source. A run counter keeps answers of overtaken
 * searches out.
 */
#include "widgets/linked_actors/actor_picker_widget.h"

#include "api/rpc/rpc_actor_search.h"
#include "app_localizations.h"
#include "core/guard/guarded.h"
#include "kit_empty_state.h"
#include "kit_filled_search_field.h"
#include "kit_skeleton_row.h"
#include "utils/detached.h"
#include "widgets/linked_actors/linked_actor_tile.h"
#include "widgets/ui/popup_service.h"
#include "zel_icon.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zel {

namespace {
// Operation names of the guarded steps (a literal inside a coroutine body
// does not compile with g++ 12).
const QString kActorPickerForms = QStringLiteral("actor_picker_forms");
const QString kActorPickerSearch = QStringLiteral("actor_picker_search");
} // namespace

namespace {

// Adapts the RPC class to the ActorPickerSource interface by forwarding each call, so the widget
// depends on the interface alone and can be given another source.
class RpcSource : public ActorPickerSource
{
public:
    explicit RpcSource(QString accId)
        : m_rpc(std::move(accId))
    {}
    QCoro::Task<QList<ZelForm>> forms() override { return m_rpc.forms(); }
    QCoro::Task<QList<ZelFormField>> formFields(qint64 formId) override
    {
        return m_rpc.formFields(formId);
    }
    QCoro::Task<QList<ZelActorRef>> searchByTitle(qint64 formId, QString query,
                                                  qint64 offset) override
    {
        return m_rpc.searchByTitle(formId, std::move(query), offset);
    }
    QCoro::Task<QList<ZelActorRef>> searchByFields(qint64 formId, QStringList fields, QString query,
                                                   qint64 offset) override
    {
        return m_rpc.searchByFields(formId, std::move(fields), std::move(query), offset);
    }

private:
    RpcActorPickerSource m_rpc;
};

QString checkIconPath()
{
    return QStringLiteral("packages/zelvaro_sdk/assets/icons/interface__check_circle_1.svg");
}

} // namespace

std::shared_ptr<ActorPickerSource> rpcActorPickerSource(QString accId)
{
    return std::make_shared<RpcSource>(std::move(accId));
}

// A null clock selects the system clock. The query editor starts without a parent because the
// header that takes it in exists only once forms have arrived. QCoro tasks start at once, so
// loadForms runs up to its first suspension inside this constructor, and the members it uses must
// be set before that call.
ActorPickerWidget::ActorPickerWidget(std::shared_ptr<ActorPickerSource> source,
                                     std::function<void(const ZelActorRef &)> onPick,
                                     QSet<qint64> excludedForms, QSet<QString> linkedIds,
                                     Clock *clock, QWidget *parent)
    : ZelWidget(parent)
    , m_source(std::move(source))
    , m_onPick(std::move(onPick))
    , m_excluded(std::move(excludedForms))
    , m_linked(std::move(linkedIds))
    , m_clock(clock ? clock : &Clock::system())
    , m_query(new QLineEdit)
    , m_column(new QVBoxLayout(this))
    , m_progress(new QProgressBar)
{
    setObjectName(QStringLiteral("actorPicker"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_progress->setObjectName(QStringLiteral("actorPickerProgress"));
    // An empty range makes QProgressBar show a busy indicator instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_progress->setVisible(false);
    m_column->addWidget(m_progress);
    rebuildBody();
    detached(loadForms(), kActorPickerForms);
}

ActorPickerWidget::~ActorPickerWidget()
{
    // Zero means that no timer is pending; the timer callback resets the handle to it.
    if (m_debounce)
        m_clock->cancelTimer(m_debounce);
    if (!m_search)
        delete m_query; // never handed to a search field
}

QLineEdit *ActorPickerWidget::queryEditor() const
{
    return m_search ? m_search->editor() : m_query;
}

QString ActorPickerWidget::query() const
{
    return m_query->text().trimmed();
}

// Counts the trimmed text: "ab " has 2 characters, too short for a title search (3) but enough for
// a field search (1). An empty query is too short in both modes.
bool ActorPickerWidget::queryTooShort() const
{
    return query().size() < (m_mode == ActorSearchMode::title ? 3 : 1);
}

void ActorPickerWidget::changed()
{
    // The body is rebuilt before the signal, so listeners find it matching the new state.
    rebuildBody();
    Q_EMIT stateChanged();
}

// Fetches the forms, drops the excluded ones and selects the first that remains. On failure
// m_forms keeps no value when it had none, which is how the retry button knows to load forms again
// instead of searching. No search starts here; the first one comes from the header's controls.
QCoro::Task<> ActorPickerWidget::loadForms()
{
    QPointer<ActorPickerWidget> self(this);
    auto source = m_source;
    m_loading = true;
    m_error.reset();
    changed();
    std::exception_ptr error;
    QList<ZelForm> all;
    try {
        all = co_await source->forms();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // Reported before the check on self, so a failure is recorded even if the picker was
        // closed meanwhile.
        reportGuardedFailure(error, kActorPickerForms);
        if (!self)
            co_return;
        m_loading = false;
        m_error = ZelL10nContext::l10n(this).linkedFormsLoadFailed();
        changed();
        co_return;
    }
    if (!self)
        co_return;
    QList<ZelForm> kept;
    for (const ZelForm &form : all)
        if (!m_excluded.contains(form.id))
            kept.append(form);
    m_forms = kept;
    // This matches row 0, which buildHeader makes current in the form box.
    m_selected = kept.isEmpty() ? std::nullopt : std::optional<ZelForm>(kept.first());
    m_loading = false;
    buildHeader();
    changed();
}

void ActorPickerWidget::startSearch(bool reset)
{
    detached(search(reset), kActorPickerSearch);
}

// Runs one search step. With reset it starts at offset 0 and drops the old rows at once; without
// it, it asks for the page after the rows held. Each call that gets past the form check raises
// m_run, and an answer is used only if its number is still the latest: when run 5 starts while run
// 4 waits, run 4 returns without touching the results or the loading flag.
QCoro::Task<> ActorPickerWidget::search(bool reset)
{
    if (!m_selected)
        co_return;
    if (queryTooShort()) {
        ++m_run; // whatever is in flight is now too old
        m_results.clear();
        m_hasMore = false;
        m_loading = false;
        m_error.reset();
        changed();
        co_return;
    }
    QPointer<ActorPickerWidget> self(this);
    auto source = m_source;
    // Run number, offset, form, text and mode are copied before the first suspension, since the
    // user can change form, mode or query while the request is under way.
    const int run = ++m_run;
    const qint64 offset = reset ? 0 : m_results.size();
    const qint64 formId = m_selected->id;
    const QString text = query();
    const ActorSearchMode mode = m_mode;
    m_loading = true;
    m_error.reset();
    if (reset)
        m_results.clear();
    changed();

    std::exception_ptr error;
    QList<ZelActorRef> page;
    try {
        if (mode == ActorSearchMode::title) {
            page = co_await source->searchByTitle(formId, text, offset);
        } else {
            // Field definitions are fetched on the first field search of a form and reused until
            // selectForm clears them.
            if (!m_fields) {
                auto fields = co_await source->formFields(formId);
                if (!self)
                    co_return;
                // The cache belongs to the form it was asked for.
                if (m_selected && m_selected->id == formId)
                    m_fields = fields;
            }
            QStringList ids;
            if (self && m_fields)
                for (const ZelFormField &field : *m_fields)
                    if (field.isSearchable())
                        ids.append(field.id);
            // A form without searchable fields sends no search request; the page stays empty and
            // the body ends up as nothing found.
            if (!ids.isEmpty())
                page = co_await source->searchByFields(formId, ids, text, offset);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        reportGuardedFailure(error, kActorPickerSearch);
    // A closed picker or a newer search drops this answer.
    if (!self || run != m_run)
        co_return;
    m_loading = false;
    // After a failed follow-up page the earlier rows and m_hasMore stay, so scrolling near the end
    // can ask for that page again.
    if (error) {
        m_error = ZelL10nContext::l10n(this).linkedSearchFailed();
        changed();
        co_return;
    }
    // Pages may overlap, so an id that is already listed is skipped: with b held, a page of a, b,
    // c adds a and c. Ids repeated within the page are caught too, because seen grows along the
    // way.
    QSet<QString> seen;
    for (const ZelActorRef &r : m_results)
        seen.insert(r.id);
    for (const ZelActorRef &r : page) {
        if (seen.contains(r.id))
            continue;
        seen.insert(r.id);
        m_results.append(r);
    }
    // Uses the size of the page as received, before duplicates are dropped. A full page suggests
    // more to come; a shorter one ends the paging.
    m_hasMore = page.size() >= kPageSize;
    changed();
}

void ActorPickerWidget::onScroll()
{
    // The loading check stops further scroll steps from requesting the same page twice.
    if (!m_list || !m_hasMore || m_loading)
        return;
    QScrollBar *bar = m_list->verticalScrollBar();
    if (bar->value() >= bar->maximum() - kLoadMoreExtent)
        startSearch(false);
}

// Waits for a pause in typing: each change cancels the pending timer and starts a new one, so a
// quick burst of keys leads to one search with the final text.
void ActorPickerWidget::onQueryChanged(const QString &)
{
    if (m_debounce)
        m_clock->cancelTimer(m_debounce);
    QPointer<ActorPickerWidget> self(this);
    m_debounce = m_clock->startTimer(kDebounceMs, [self] {
        if (!self)
            return;
        // Cleared before the search, so that neither the next key nor the destructor cancels a
        // timer that has already fired.
        self->m_debounce = 0;
        self->startSearch(true);
    });
}

void ActorPickerWidget::selectMode(ActorSearchMode mode)
{
    // A click on a checkable button toggles it, so clicking the active chip would uncheck it.
    // Setting both chips again restores the state, and since setChecked does not emit clicked,
    // this method is not entered a second time.
    if (mode == m_mode) {
        if (m_titleChip)
            m_titleChip->setChecked(m_mode == ActorSearchMode::title);
        if (m_fieldsChip)
            m_fieldsChip->setChecked(m_mode == ActorSearchMode::fields);
        return;
    }
    m_mode = mode;
    if (m_titleChip)
        m_titleChip->setChecked(mode == ActorSearchMode::title);
    if (m_fieldsChip)
        m_fieldsChip->setChecked(mode == ActorSearchMode::fields);
    if (m_search) {
        const AppLocalizations &t = ZelL10nContext::l10n(this);
        m_search->editor()->setPlaceholderText(
            mode == ActorSearchMode::title ? t.linkedTitleHint() : t.linkedFieldHint());
    }
    // The same text can change status with the mode: "ab" shows the too-short message for titles
    // but searches at once for fields.
    startSearch(true);
}

void ActorPickerWidget::selectForm(const ZelForm &form)
{
    if (m_selected && m_selected->id == form.id)
        return;
    m_selected = form;
    // Field ids belong to one form, so the cached list must go before the new form is searched.
    m_fields.reset();
    startSearch(true);
}

// Builds the form box, the mode chips and the search field once, when there is at least one form
// to choose from. Later calls return at once, so the query text and the selection survive each
// rebuild of the body.
void ActorPickerWidget::buildHeader()
{
    if (m_header || !m_forms || m_forms->isEmpty())
        return;
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_header = new QWidget;
    auto *column = new QVBoxLayout(m_header);
    column->setContentsMargins(16, 0, 16, 8);
    column->setSpacing(12);
    column->addSpacing(0);

    m_formBox = new QComboBox;
    m_formBox->setObjectName(QStringLiteral("actorPickerForm"));
    m_formBox->setAccessibleName(t.linkedForm());
    m_formBox->setToolTip(t.linkedForm());
    for (const ZelForm &form : *m_forms)
        m_formBox->addItem(form.title, QVariant::fromValue(form.id));
    m_formBox->setCurrentIndex(0);
    // Connected after the items are added and row 0 is set, so filling the box starts no search.
    // Rows follow the order of m_forms, which lets the index address the list directly.
    connect(m_formBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_forms && index >= 0 && index < m_forms->size())
            selectForm(m_forms->at(index));
    });
    column->addWidget(m_formBox);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_titleChip = new QPushButton(t.linkedByTitle());
    m_titleChip->setObjectName(QStringLiteral("actorPickerByTitle"));
    m_fieldsChip = new QPushButton(t.linkedByField());
    m_fieldsChip->setObjectName(QStringLiteral("actorPickerByField"));
    for (QPushButton *chip : {m_titleChip, m_fieldsChip}) {
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chips->addWidget(chip);
    }
    chips->addStretch();
    m_titleChip->setChecked(m_mode == ActorSearchMode::title);
    m_fieldsChip->setChecked(m_mode == ActorSearchMode::fields);
    // The chips are not in an exclusive group; selectMode is what keeps exactly one of them
    // checked.
    connect(m_titleChip, &QPushButton::clicked, this,
            [this] { selectMode(ActorSearchMode::title); });
    connect(m_fieldsChip, &QPushButton::clicked, this,
            [this] { selectMode(ActorSearchMode::fields); });
    column->addLayout(chips);

    m_search = new KitFilledSearchField(
        m_query, m_mode == ActorSearchMode::title ? t.linkedTitleHint() : t.linkedFieldHint(),
        [this](const QString &text) { onQueryChanged(text); });
    m_search->setObjectName(QStringLiteral("actorPickerQuery"));
    column->addWidget(m_search);
    // Position 1 lies between the progress bar at 0 and the body, which rebuildBody appends at the
    // end.
    m_column->insertWidget(1, m_header);
    // The new controls were not there for any earlier theme pass, so they get their style sheets
    // here.
    applyTheme();
}

QWidget *ActorPickerWidget::message(const QString &text, QWidget *action)
{
    m_messageText = text;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 24, 16, 0);
    column->setSpacing(12);
    column->addWidget(new EmptyWidgetBox(text));
    if (action)
        column->addWidget(action, 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

// Replaces the whole body with one that fits the current state. The order of the branches matters:
// an error counts only when there are no rows to keep, a too-short query wins over rows, and rows
// win over loading, so a list stays visible while its next page is fetched. The skeleton appears
// only before the forms are known.
void ActorPickerWidget::rebuildBody()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    int keptScroll = -1;
    if (m_body) {
        if (m_list)
            keptScroll = m_list->verticalScrollBar()->value();
        m_body->hide();
        // Deletion is deferred because this can run inside a signal from the old body, such as a
        // retry click or a scroll step. Hiding it takes it out of the layout until then.
        m_body->deleteLater();
    }
    // The old children are still alive but on their way out; these members must not point at them
    // any longer.
    m_body = nullptr;
    m_list = nullptr;
    m_retry = nullptr;
    m_tiles.clear();
    m_messageText.clear();
    // During the first load of forms the skeleton shows the activity, so the bar stays hidden.
    m_progress->setVisible(m_loading && m_forms.has_value());

    const bool formsKnown = m_forms.has_value();
    if (m_error && m_results.isEmpty()) {
        m_bodyKind = Body::error;
        m_retry = new QPushButton(t.commonRetry());
        m_retry->setObjectName(QStringLiteral("actorPickerRetry"));
        m_retry->setFlat(true);
        QPointer<ActorPickerWidget> self(this);
        connect(m_retry, &QPushButton::clicked, this, [this] {
            if (m_forms)
                startSearch(true);
            else
                detached(loadForms(), kActorPickerForms);
        });
        m_body = message(*m_error, m_retry);
    } else if (formsKnown && m_forms->isEmpty()) {
        m_bodyKind = Body::noForms;
        m_body = message(t.linkedNoForms());
    } else if (formsKnown && queryTooShort()) {
        m_bodyKind = Body::tooShort;
        m_body = message(m_mode == ActorSearchMode::title ? t.linkedTitleTooShort()
                                                          : t.linkedFieldHelp());
    } else if (formsKnown && !m_results.isEmpty()) {
        m_bodyKind = Body::results;
        m_list = new QScrollArea;
        m_list->setObjectName(QStringLiteral("actorPickerResults"));
        m_list->setWidgetResizable(true);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *inner = new QWidget;
        auto *rows = new QVBoxLayout(inner);
        rows->setContentsMargins(8, 0, 8, 8);
        rows->setSpacing(0);
        for (const ZelActorRef &ref : m_results) {
            LinkedActorTile *tile = nullptr;
            // An actor that is already linked gets a check mark and no pick callback.
            if (m_linked.contains(ref.id)) {
                auto *check = new ZelIcon(checkIconPath(), 22, std::nullopt, t.linkedLinked());
                check->setObjectName(QStringLiteral("actorPickerLinked"));
                check->setColor(ZelThemeContext::zel(this).success.text);
                tile = new LinkedActorTile(ref, check);
            } else {
                QPointer<ActorPickerWidget> self(this);
                tile = new LinkedActorTile(ref, nullptr, [self, ref] {
                    if (self && self->m_onPick)
                        self->m_onPick(ref);
                });
            }
            tile->setObjectName(QStringLiteral("actorPickerResult_") + ref.id);
            rows->addWidget(tile);
            m_tiles.append(tile);
        }
        rows->addStretch();
        m_list->setWidget(inner);
        connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this] { onScroll(); });
        // A new scroll area has no range until it is laid out, so the old position is set once the
        // range allows it: 900 is skipped at a maximum of 0 and applied at 1400. A reset search
        // passes through a body without a list, which leaves keptScroll at -1 and the new list at
        // the top.
        connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                [this, keptScroll](int, int max) {
                    if (keptScroll >= 0 && keptScroll <= max && m_list)
                        m_list->verticalScrollBar()->setValue(keptScroll);
                });
        m_body = m_list;
    } else if (formsKnown && m_loading) {
        m_bodyKind = Body::loading;
        m_body = new QWidget;
    } else if (formsKnown) {
        m_bodyKind = Body::nothingFound;
        m_body = message(t.linkedNothingFound());
    } else if (m_loading) {
        m_bodyKind = Body::skeleton;
        m_body = new QWidget;
        auto *rows = new QVBoxLayout(m_body);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (int i = 0; i < 5; ++i)
            rows->addWidget(new KitSkeletonRow(36, QMargins(16, 8, 16, 8)));
        rows->addStretch();
    } else {
        m_bodyKind = Body::none;
        m_body = new QWidget;
    }
    // The stretch of 1 gives the body the height that the progress bar and the header leave over.
    m_column->addWidget(m_body, 1);
}

// Searches the rows now on screen and returns null when the id is not among them. The pointer is
// good only until the next rebuild of the body.
LinkedActorTile *ActorPickerWidget::tileFor(const QString &id) const
{
    for (LinkedActorTile *tile : m_tiles)
        if (tile->ref().id == id)
            return tile;
    return nullptr;
}

void ActorPickerWidget::retranslate()
{
    if (m_titleChip) {
        const AppLocalizations &t = ZelL10nContext::l10n(this);
        // Both chips are created together in buildHeader, so checking one is enough.
        m_titleChip->setText(t.linkedByTitle());
        m_fieldsChip->setText(t.linkedByField());
    }
}

// Can run before the header exists, hence the null checks; buildHeader calls it again afterwards.
// The field fill is written with its alpha, while the other colours go in as plain RGB.
void ActorPickerWidget::applyTheme()
{
    const ZelColors &c = zel();
    if (m_formBox)
        m_formBox->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2;"
                                                " border: 1px solid %3; border-radius: 12px;"
                                                " padding: 8px 12px; }")
                                     .arg(c.fieldFill.q().name(QColor::HexArgb),
                                          c.textPrimary.q().name(), c.border.q().name()));
    const QString chip = QStringLiteral("QPushButton { background: %1; color: %2;"
                                        " border: 1px solid %3; border-radius: 8px;"
                                        " padding: 6px 12px; }"
                                        " QPushButton:checked { background: %4; color: %5;"
                                        " border-color: %6; }")
                             .arg(c.surface.q().name(), c.textPrimary.q().name(),
                                  c.border.q().name(), c.primary.subtle.q().name(),
                                  c.primary.textStrong.q().name(), c.primary.border.q().name());
    if (m_titleChip)
        m_titleChip->setStyleSheet(chip);
    if (m_fieldsChip)
        m_fieldsChip->setStyleSheet(chip);
}

ZelModalSheet *showActorPickerPopup(QWidget *context, QString accId, QSet<qint64> excludedForms,
                                    std::function<void(const ZelActorRef &)> onPick,
                                    QSet<QString> linkedIds)
{
    const AppLocalizations &t = ZelL10nContext::l10n(context);
    // The pick callback must exist before the sheet that it closes, so both share this holder,
    // which is filled once the sheet has been created. The QPointer inside turns null when the
    // sheet is destroyed, and dismiss is then skipped.
    auto popup = std::make_shared<QPointer<ZelModalSheet>>();
    // The popup goes first; the caller then gets the reference.
    auto pick = [popup, onPick = std::move(onPick)](const ZelActorRef &ref) {
        if (*popup)
            (*popup)->dismiss();
        if (onPick)
            onPick(ref);
    };
    auto *picker = new ActorPickerWidget(rpcActorPickerSource(std::move(accId)), std::move(pick),
                                         std::move(excludedForms), std::move(linkedIds));
    ZelModalSheet *sheet = PopupService::showModalPopup(picker, context, t.linkedLinkActor());
    *popup = sheet;
    return sheet;
}

} // namespace zel
