/*
 * Tells the user that an event was not found and shows the id that was asked for, in a page whose
 * leading action goes back one route. The text is set once in the constructor; applyTheme() gives
 * it fonts and colours.
 */
#include "screens/event/event_not_found_screen.h"

#include "app_localizations.h"
#include "core/routing/zel_router.h"
#include "kit_actor_id_chip.h"
#include "zel_localization_scope.h"
#include "zel_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zel {

EventNotFoundScreen::EventNotFoundScreen(QString actorId, QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("EventNotFoundScreen"));
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 0, 20, 0);
    // This stretch and the equal one at the end share the spare height, which keeps the texts and
    // the chip in the vertical middle.
    column->addStretch(1);
    m_heading = zelMakeLabel(t.eventNotFoundTitle());
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setAccessibleDescription(QStringLiteral("heading"));
    column->addWidget(m_heading);
    column->addSpacing(8);
    m_body = zelMakeLabel(t.eventNotFoundBody());
    m_body->setAlignment(Qt::AlignCenter);
    column->addWidget(m_body);
    column->addSpacing(16);
    // Hands the id over to the chip; the screen keeps no copy.
    column->addWidget(new KitActorIdChip(std::move(actorId)), 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ZelPage::Options options;
    options.title = t.eventNotFoundTitle();
    options.maxWidth = 640;
    options.leadingAction = [] { ZelRouter::instance().pop(); };
    layout->addWidget(new ZelPage(content, options));
}

void EventNotFoundScreen::applyTheme()
{
    zelStyleLabel(m_heading, zelText().titleLarge, zel().textPrimary);
    zelStyleLabel(m_body, zelText().bodyMedium, zel().textSecondary);
}

} // namespace zel
