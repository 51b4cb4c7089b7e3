/*
 * Builds an actor's info page: a header with title and avatar over a tab strip that switches a
 * stack of three pages. The header's buttons come back to chat, meeting and call; the last two
 * share pushCall, which turns the actor into call options and pushes the meeting route. The avatar
 * and the pages share one actor, which is never null, since the constructor puts an empty one in
 * place of a missing one.
 */
#include "screens/info/event_info_screen.h"

#include "app_localizations.h"
#include "core/routing/app_route.h"
#include "core/routing/zel_router.h"
#include "kit_segmented_tabs.h"
#include "providers/zel.h"
#include "screens/attachments/attachments_widget.h"
#include "screens/info/info_actions.h"
#include "screens/info/widgets/actor_info.h"
#include "screens/info/widgets/app_bar.h"
#include "widgets/users/actor_users.h"
#include "zel_avatar_actor.h"
#include "zel_localization_scope.h"

#include <QAbstractScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zel {

namespace {
// With nobody signed in, the id goes out as nullopt and eventCallOptions keeps the peer it finds.
void pushCall(const ZelActor &actor, bool isCall)
{
    const std::optional<ZelUser> me = zelNotifier().state().user;
    const CallOptions options =
        eventCallOptions(actor, isCall, me ? std::optional<qint64>(me->id) : std::nullopt);
    const NavMeetingQ query(actor.title());
    Routes::meeting.push(&query, options);
}
} // namespace

EventInfoScreen::EventInfoScreen(std::shared_ptr<ZelActor> actor, NavEventInfoQ query,
                                 QWidget *parent)
    : ZelWidget(parent)
    , m_actor(actor ? std::move(actor) : std::make_shared<ZelActor>())
    , m_query(std::move(query))
{
    setObjectName(QStringLiteral("EventInfoScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString title = m_actor->title();
    auto *avatar = new ZelAvatarActor(m_actor, 80, false);
    m_header = new PageInfoAppBar(
        title, PageInfoAppBar::tintFor(title), avatar, [this] { chat(); }, [this] { meeting(); },
        [this] { call(); });
    column->addWidget(m_header);
    // The kit's tab strip, as on the event screen; the labels come with the language.
    m_tabs = new KitSegmentedTabs({QString(), QString(), QString()}, kInitialTab);
    m_tabs->setObjectName(QStringLiteral("eventInfoTabs"));
    column->addWidget(m_tabs);
    m_pages = new QStackedWidget;
    m_pages->addWidget(new ActorInfo(m_actor));
    m_people = new ActorUsers(m_actor);
    m_pages->addWidget(m_people);
    m_pages->addWidget(new AttachmentsWidget(m_actor));
    column->addWidget(m_pages, 1);
    // Every tab's list folds the header as it scrolls; the tabs stay under the toolbar.
    for (int i = 0; i < m_pages->count(); ++i)
        m_header->collapseWith(m_pages->widget(i)->findChild<QAbstractScrollArea *>());
    // The tab index is used directly as the page index, so the pages must be added in the order of
    // the labels in retranslate.
    connect(m_tabs, &KitSegmentedTabs::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    // The strip got its initial tab before this connection existed, so the stack is set by hand;
    // otherwise it would stay on page 0, the facts, under the tab for the people.
    m_pages->setCurrentIndex(kInitialTab);
    retranslate();
}

void EventInfoScreen::applyTheme()
{
    QPalette page = palette();
    page.setColor(QPalette::Window, zel().surface);
    setPalette(page);
}

void EventInfoScreen::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_tabs->setTabs({t.infoTabInfo(), t.infoTabUsers(), t.infoTabAttachments()});
}

void EventInfoScreen::chat()
{
    // Reached from the chat, the page goes back to it instead of stacking a second chat on top.
    if (m_query.routeFrom == QLatin1String("chat")) {
        ZelRouter::instance().pop();
        return;
    }
    ZelRouter::instance().push(Routes::chat.path(), m_actor);
}

void EventInfoScreen::meeting()
{
    pushCall(*m_actor, false);
}

void EventInfoScreen::call()
{
    pushCall(*m_actor, true);
}

} // namespace zel
