/*
 * Shows the stored workspaces under a floating connect button. Each session change calls reload,
 * which puts up a skeleton list and starts a detached read; its outcome replaces the skeleton with
 * a new WorkspacesList. Work that outlives a call goes through QPointer, since the screen may be
 * destroyed while a coroutine waits. A generation counter lets only the latest read reach the
 * page.
 */
#include "screens/workspaces/workspaces_screen.h"

#include "api/api_failure.h"
#include "app_localizations.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "providers/zel.h"
#include "screens/workspaces/connect_host_dialog.h"
#include "screens/workspaces/workspace_switch.h"
#include "screens/workspaces/workspaces_list.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "widgets/ui/loader_service.h"
#include "zel_constrained_content.h"
#include "zel_floating_button.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_page_background.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zel {

namespace {
WorkspacesScreen::HostConnector &hostConnector()
{
    // Empty until setHostConnector fills it, and shared by all screens; connectHost looks at it on
    // each run, so a replacement also affects screens that already exist.
    static WorkspacesScreen::HostConnector connector;
    return connector;
}
} // namespace

void WorkspacesScreen::setHostConnector(HostConnector connector)
{
    hostConnector() = std::move(connector);
}

WorkspacesScreen::WorkspacesScreen(QWidget *parent)
    : QWidget(parent)
    , m_body(new QWidget)
{
    setObjectName(QStringLiteral("WorkspacesScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZelPageBackground(new ZelConstrainedContent(640, m_body)));

    // The button is a child of the screen but not in its layout, so it floats over the page and
    // placeButton has to position it.
    m_connect = new ZelFloatingButton(
        [this] { detached(connectHost(), QStringLiteral("workspaces_connect")); },
        zelIconPath("math__sign_plus.svg"), ZelL10nContext::l10n(this).workspacesConnect(), this);
    m_connect->setObjectName(QStringLiteral("workspaces_connect"));
    m_connect->raise();

    connect(&zelNotifier(), &Zel::changed, this, &WorkspacesScreen::reload);
    reload();
}

std::optional<QString> WorkspacesScreen::selectedId() const
{
    const auto &workspace = zelNotifier().state().workspace;
    return workspace ? std::optional<QString>(workspace->id) : std::nullopt;
}

void WorkspacesScreen::showList(WorkspacesList *list)
{
    // Deletion is deferred because the old list may still be running the code that led here: its
    // retry button calls reload, which replaces the very list that owns the button.
    if (m_list) {
        m_body->layout()->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = list;
    m_body->layout()->addWidget(list);
    // Polished by showing: only once the screen is under its window's theme.
    if (isVisible())
        list->show();
    m_connect->raise();
}

void WorkspacesScreen::reload()
{
    // Until the rows arrive the previous outcome gives way to the skeleton.
    showList(new WorkspacesList({.selectedId = selectedId(), .loading = true}));
    detached(read(), QStringLiteral("workspaces_read"));
}

QCoro::Task<> WorkspacesScreen::read()
{
    QPointer<WorkspacesScreen> self(this);
    // Reads may finish out of order. If a second reload starts while read 1 waits, the counter
    // becomes 2, and read 1 is dropped when it resumes, even if it ends last.
    const quint64 generation = ++m_generation;
    QList<ZelWorkspace> workspaces;
    bool failed = false;
    try {
        workspaces = co_await readStoredWorkspaces();
    } catch (...) {
        failed = true;
        // A failure is logged before the check below, so it is recorded even when the screen is
        // gone or a newer read has begun. Nothing here touches the screen.
        slog().info(QStringLiteral("[workspaces] read failed: ") +
                    errorText(std::current_exception()));
    }
    // Only the newest read of a screen that is still shown counts.
    if (!self || generation != self->m_generation)
        co_return;
    WorkspacesList::Values values;
    // Asked again after the wait instead of reusing the id given to the skeleton, so the check
    // mark follows the session as it is now.
    values.selectedId = self->selectedId();
    if (failed) {
        values.failed = true;
        values.onRetry = [self] {
            if (self)
                self->reload();
        };
    } else {
        values.workspaces = std::move(workspaces);
        values.onSelect = [self](const ZelWorkspace &w) {
            if (self)
                detached(self->choose(w), QStringLiteral("workspace_switch"));
        };
    }
    self->showList(new WorkspacesList(std::move(values)));
    // Emitted after the list is in place, so a receiver can use list() at once. Dropped reads
    // return earlier and emit nothing.
    Q_EMIT self->listShown();
}

QCoro::Task<> WorkspacesScreen::choose(ZelWorkspace workspace)
{
    // Restores the session there (or signs in there) under the loader.
    co_await switchToWorkspace(this, std::move(workspace));
}

QCoro::Task<> WorkspacesScreen::connectHost()
{
    QPointer<WorkspacesScreen> self(this);
    const std::optional<QString> text = co_await ConnectHostDialog::ask(this);
    // A missing answer is passed on as an empty string, leaving addressOf as the one place that
    // decides whether there is an address.
    const std::optional<QUrl> address = ConnectHostDialog::addressOf(text.value_or(QString()));
    if (!address) {
        if (self)
            Q_EMIT self->connectFinished(false);
        co_return;
    }
    // Scheme and host are all the sign-in takes of the address.
    auto connectTask =
        hostConnector() ? hostConnector()(*address) : zelNotifier().connectNewHost(*address);
    co_await LoaderService::show(std::move(connectTask));
    // The value true means that a connection was attempted, not that it succeeded: the task's bool
    // result is not read here.
    if (self)
        Q_EMIT self->connectFinished(true);
}

void WorkspacesScreen::placeButton()
{
    // 15 px from the end and the bottom to the button itself; its shadow
    // room lies outside that.
    const QSize hint = m_connect->sizeHint();
    m_connect->resize(hint);
    const QRect button = m_connect->buttonRect();
    // Example: a hint 100 wide with the button at 10 to 89 gives an endRoom of 100 - 1 - 89 = 10.
    // On a screen 400 wide x is 400 - 15 - 100 + 10 = 295, so the button covers 305 to 384 and
    // leaves 15 px. Right to left, x is 15 - 10 = 5 and the button starts at 15.
    const int endRoom = hint.width() - 1 - button.right();
    const int bottomRoom = hint.height() - 1 - button.bottom();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? 15 - button.left() : width() - 15 - hint.width() + endRoom;
    m_connect->move(x, height() - 15 - hint.height() + bottomRoom);
}

bool WorkspacesScreen::event(QEvent *event)
{
    // The button's shadow room is known once it is polished; place it again
    // whenever its size hint may have changed.
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        placeButton();
    return result;
}

void WorkspacesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButton();
}

} // namespace zel
