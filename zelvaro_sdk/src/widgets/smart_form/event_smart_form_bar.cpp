/*
 * Shows a clickable bar for an event's smart form and opens that form in a popup. The bar listens
 * to the event object; each notification runs refresh, which decides anew whether the form is
 * shared with the user and stores the answer in m_shown. Visibility and size hint both follow from
 * that flag, so a hidden bar takes no room in the chat.
 */
#include "widgets/smart_form/event_smart_form_bar.h"

#include "app_localizations.h"
#include "core/services/user_groups.h"
#include "models/zel_actor.h"
#include "providers/zel.h"
#include "theme/zel_theme_context.h"
#include "widgets/smart_form/smart_form_panel.h"
#include "widgets/ui/popup_service.h"
#include "widgets/zel_icon.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace zel {

namespace {
const QString kIcons = QStringLiteral("packages/zelvaro_sdk/assets/icons/");
}

EventSmartFormBar::EventSmartFormBar(std::shared_ptr<ZelActor> event, QWidget *parent)
    : QAbstractButton(parent)
    , m_event(std::move(event))
{
    setObjectName(QStringLiteral("event_smart_form_bar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(10);
    layout->addWidget(new ZelIcon(kIcons + QStringLiteral("files__file_document.svg"), 20.0));
    auto *title = new QLabel(ZelL10nContext::l10n(this).smartFormTitle(), this);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title, 1);
    layout->addWidget(new ZelIcon(kIcons + QStringLiteral("arrow__arrow_up_1.svg"), 20.0));
    connect(this, &QAbstractButton::clicked, this, [this] { showEventSmartForm(this, m_event); });
    // Guards the callback against a bar that has already been destroyed.
    QPointer<EventSmartFormBar> self(this);
    m_listener = m_event->addListener([self] {
        if (self)
            self->refresh();
    });
    refresh();
}

EventSmartFormBar::~EventSmartFormBar()
{
    // The bar's shared ownership keeps the event alive up to here, so the listener can still be
    // removed.
    m_event->removeListener(m_listener);
}

void EventSmartFormBar::refresh()
{
    // Without an app id there is no form and the sharing check is skipped. With nobody signed in
    // the check runs with user id 0.
    bool shown = !m_event->appId.isEmpty();
    if (shown) {
        const auto &user = zelNotifier().state().user;
        shown = smartFormView(m_event->appSettings, UserGroups::instance().groupIds(m_event->accId),
                              QDateTime::currentDateTime(),
                              user ? user->id : 0) != SmartFormVisibility::notShared;
    }
    m_shown = shown;
    setVisible(shown);
    // Makes the parent layout ask for sizeHint again, whose answer depends on m_shown.
    updateGeometry();
}

QSize EventSmartFormBar::sizeHint() const
{
    if (!m_shown)
        return {0, 0};
    // The base hint comes from the layout; it is raised to at least 200 x 40.
    return QAbstractButton::sizeHint().expandedTo(QSize(200, 40));
}

void EventSmartFormBar::paintEvent(QPaintEvent *)
{
    // Draws just the dividing line at the top; the icons and title are child widgets that paint
    // themselves.
    QPainter p(this);
    p.setPen(QPen(ZelThemeContext::zel(this).divider.q(), 1));
    p.drawLine(rect().topLeft(), rect().topRight());
}

ZelModalSheet *showEventSmartForm(QWidget *context, const std::shared_ptr<ZelActor> &event)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("event_smart_form_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 16, 16, 16);
    SmartFormContext ctx{event->appId, event->id, event->id};
    layout->addWidget(
        new SmartFormPanel(event->accId, event->appId, event->appSettings, ctx, true));
    // Takes up spare height so that a short form stays at the top of the popup.
    layout->addStretch();
    scroll->setWidget(body);
    return PopupService::showModalPopup(scroll, context,
                                        ZelL10nContext::l10n(context).smartFormTitle());
}

} // namespace zel
