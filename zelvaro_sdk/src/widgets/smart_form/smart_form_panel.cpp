/*
 * Loads one script and shows it as a card that is replaced as a whole when the state changes.
 * loadTask stores either the script or an error, and buildContent picks the card from that state:
 * server notice, error with Retry, skeleton, then the view the sharing settings allow. setExpanded
 * and setSettings change the inputs and call rebuild only when needed, because a rebuild also
 * discards the open smart page.
 */
#include "widgets/smart_form/smart_form_panel.h"

#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/guard/guarded.h"
#include "core/services/user_groups.h"
#include "providers/zel.h"
#include "utils/detached.h"
#include "widgets/kit_list_row.h"
#include "widgets/kit_notice_row.h"
#include "widgets/kit_section.h"
#include "widgets/kit_skeleton.h"
#include "widgets/smart_form/pages_widget.h"
#include "widgets/zel_icon.h"
#include "zel_localization_scope.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

namespace {
const QString kIcons = QStringLiteral("packages/zelvaro_sdk/assets/icons/");

qint64 currentUserId()
{
    const auto &user = zelNotifier().state().user;
    return user ? user->id : 0;
}
} // namespace

SmartFormPanel::SmartFormPanel(QString accId, QString appId, std::optional<ZelAppSettings> settings,
                               SmartFormContext context, std::optional<bool> initiallyExpanded,
                               QWidget *parent)
    : QWidget(parent)
    , m_accId(std::move(accId))
    , m_appId(std::move(appId))
    , m_settings(std::move(settings))
    , m_context(std::move(context))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("smart_form_panel"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // An explicit choice by the caller wins over autorun; with neither, the card starts collapsed.
    m_expanded =
        initiallyExpanded ? *initiallyExpanded : (m_settings ? m_settings->autorun : false);
    // The coroutine runs at once up to its first suspension, so a card already exists when the
    // constructor returns. With an empty app id the load even finishes here, including settled().
    loadScript();
}

void SmartFormPanel::loadScript()
{
    detached(loadTask(), QStringLiteral("smart_form_script_get"));
}

QCoro::Task<> SmartFormPanel::loadTask()
{
    // The panel can be destroyed while the request is pending, so this pointer is checked after
    // the await before any member is touched.
    QPointer<SmartFormPanel> self(this);
    // A script from an earlier load stays in m_script for now; m_loading is what makes
    // buildContent show the skeleton during a reload.
    m_loading = true;
    m_error.reset();
    m_serverUnsupported = false;
    rebuild();
    const QString acc = m_accId;
    const QString app = m_appId;
    if (app.isEmpty()) {
        // A location without a script names nothing the server could answer.
        m_loading = false;
        m_script.reset();
        m_error = ZelL10nContext::l10n(this).smartFormUnknownError();
        rebuild();
        Q_EMIT settled();
        co_return;
    }
    // The failure callback below writes to this local by reference. It lives in the coroutine
    // frame, so it stays valid across the await.
    std::optional<ApiFailure> failure;
    // The operation and its task are named locals: GCC 12 destroyed a lambda
    // temporary of the awaited expression twice, releasing a string the panel
    // and its page still shared.
    auto fetch = [acc, app]() -> QCoro::Task<SmartFormScript> {
        auto task = zelApi().pages.scriptGet(acc, app);
        co_return co_await std::move(task);
    };
    auto guarded = guardedAsync(std::move(fetch), QStringLiteral("smart_form_script_get"), {},
                                [&failure](const ApiFailure &f) { failure = f; });
    auto result = co_await std::move(guarded);
    if (!self)
        co_return;
    m_loading = false;
    // A failed reload also clears the previous script, after which visibility() returns none.
    m_script = result;
    if (!result) {
        m_serverUnsupported = failure && failure->kind() == ApiFailureKind::unsupportedServer;
        // An absent failure or an empty message falls back to the generic text, so m_error is set
        // whenever there is no result and the error card has something to show.
        const QString message = failure ? failure->message() : QString();
        m_error = message.isEmpty() ? ZelL10nContext::l10n(this).smartFormUnknownError() : message;
    }
    rebuild();
    Q_EMIT settled();
}

std::optional<SmartFormVisibility> SmartFormPanel::visibility() const
{
    if (!m_script)
        return std::nullopt;
    // Worked out anew on each call from the current time, groups and user, so two calls can differ
    // although no setter ran in between.
    return smartFormView(m_settings, UserGroups::instance().groupIds(m_accId),
                         QDateTime::currentDateTime(), currentUserId());
}

void SmartFormPanel::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    rebuild();
}

void SmartFormPanel::setSettings(std::optional<ZelAppSettings> settings)
{
    if (settings == m_settings)
        return;
    // Must be taken before the new settings are moved in, as visibility() reads m_settings.
    const std::optional<SmartFormVisibility> before = visibility();
    m_settings = std::move(settings);
    const std::optional<SmartFormVisibility> after = visibility();
    // Skipping the rebuild keeps the open page and what it holds. Other cases redraw even if the
    // visibility is equal: expired before and after may still need a different date on the card.
    if (before == SmartFormVisibility::visible && after == SmartFormVisibility::visible)
        return;
    rebuild();
}

void SmartFormPanel::rebuild()
{
    if (m_card) {
        m_layout->removeWidget(m_card);
        // Deletion waits for the event loop, so the old card is hidden to keep it from showing
        // beside the new one. It cannot be deleted directly, because Retry and the row tap reach
        // this code from inside that card.
        m_card->hide();
        m_card->deleteLater();
    }
    m_card = new KitSection(QString(), nullptr, buildContent(), QMargins(), QMargins(0, 6, 0, 6));
    m_layout->addWidget(m_card);
}

QWidget *SmartFormPanel::buildContent()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    // The old page may still exist until its deferred deletion, so the pointer is cleared here and
    // pagesWidget() does not return a page that was replaced.
    m_pages = nullptr;
    // Checked before m_error because loadTask sets both for an unsupported server; this card has
    // no Retry button.
    if (m_serverUnsupported)
        return new KitNoticeRow(l10n.serverUpdateNeeded(), l10n.smartFormServerUnsupported(),
                                kIcons + QStringLiteral("interface__information_circle.svg"));
    if (m_error) {
        auto *retry = new QPushButton(l10n.commonRetry());
        retry->setObjectName(QStringLiteral("smart_form_retry"));
        retry->setFlat(true);
        connect(retry, &QPushButton::clicked, this, [this] { loadScript(); });
        KitListRow::Options o;
        o.iconPath = kIcons + QStringLiteral("interface__attention_circle.svg");
        o.title = l10n.smartFormRunFailed();
        o.subtitle = *m_error;
        o.subtitleMaxLines = 3;
        o.trailing = retry;
        return new KitListRow(o);
    }
    if (!m_script || m_loading) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("smart_form_skeleton"));
        row->setAccessibleName(l10n.smartFormLoading());
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->addWidget(new KitSkeleton(24, 24, 6));
        layout->addWidget(new KitSkeleton(std::nullopt, 14, 4), 1);
        layout->addStretch(1);
        return row;
    }
    const QString title = m_script->title.isEmpty() ? l10n.smartFormTitle() : m_script->title;
    KitListRow::Options o;
    o.title = title;
    // Dereferencing is valid because m_script was checked above, and visibility() is none only
    // without a script.
    switch (*visibility()) {
    case SmartFormVisibility::notShared:
        o.iconPath = kIcons + QStringLiteral("general__lock.svg");
        o.subtitle = l10n.smartFormNotShared();
        return new KitListRow(o);
    case SmartFormVisibility::expired: {
        o.iconPath = kIcons + QStringLiteral("custom_icons__timer.svg");
        o.title = l10n.smartFormExpiredTitle(title);
        // Needs m_settings to be present in this case; an absent expiry would be shown as the
        // start of the epoch.
        const QDateTime at = QDateTime::fromSecsSinceEpoch(m_settings->expired.value_or(0));
        o.subtitle =
            l10n.smartFormExpiredOn(at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        return new KitListRow(o);
    }
    case SmartFormVisibility::visible:
        break;
    }
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("smart_form_visible"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    o.iconPath = kIcons + QStringLiteral("files__file_document.svg");
    o.trailing = new ZelIcon(kIcons + (m_expanded ? QStringLiteral("arrow__arrow_up_1.svg")
                                                  : QStringLiteral("arrow__arrow_down_1.svg")),
                             20.0, std::nullopt,
                             m_expanded ? l10n.smartFormCollapse() : l10n.smartFormExpand());
    o.onTap = [this] { setExpanded(!m_expanded); };
    auto *row = new KitListRow(o);
    row->setObjectName(QStringLiteral("smart_form_row"));
    layout->addWidget(row);
    // The page exists only while expanded. Collapsing drops it with the old card, and expanding
    // again creates a new one.
    if (m_expanded) {
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        layout->addWidget(divider);
        m_pages = new PagesWidget(*m_script, m_accId, m_context);
        // Script "s1" with actor "u2" is named "s1_u2"; without an actor the name is "s1_".
        m_pages->setObjectName(m_script->id + QLatin1Char('_') +
                               m_context.actorId.value_or(QString()));
        layout->addWidget(m_pages);
    }
    return column;
}

} // namespace zel
