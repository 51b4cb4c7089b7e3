/*
 * Shows the scrolling details page of an actor and carries out what the user does there: quoting,
 * reading aloud, reviewing access requests and reacting. The constructor lays out the column once,
 * with permanent boxes for the parts that come and go. A listener on the shared actor calls
 * refresh(), which updates the description and form in place where it can and replaces the
 * participants card, banner and reaction bar. The stream button follows the global state, and the
 * speaker button follows calls. Requests run as coroutines that may outlast the page, so they
 * check a QPointer before touching it.
 */
#include "screens/event/event_tab_details.h"

#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/analytics/error_classifier.h"
#include "core/callkit/call_kit_seam.h"
#include "core/guard/guarded.h"
#include "core/speech/description_speaker.h"
#include "kit_empty_state.h"
#include "kit_section.h"
#include "models/zel_actor.h"
#include "providers/zel.h"
#include "screens/event/details_attachments.h"
#include "screens/event/event_linked_actors.h"
#include "screens/event/event_participants_card.h"
#include "screens/event/event_reaction_bar.h"
#include "screens/event/event_telemetry.h"
#include "screens/event/speech_bar.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "widgets/access/users_popups.h"
#include "widgets/linked_actors/stream_picker_widget.h"
#include "widgets/rich_text/details_content.h"
#include "widgets/smart_form/smart_form_panel.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"
#include "zel_translated.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QVBoxLayout>

namespace zel {

namespace {
// The group icon of the access-requests banner with its small dot badge at
// the top end: requests are waiting.
class InvitesIcon : public ZelWidget
{
public:
    static constexpr int kSize = 20;
    static constexpr int kDot = 8;
    InvitesIcon()
    {
        setObjectName(QStringLiteral("actorInvitesIcon"));
        setFixedSize(kSize, kSize);
        auto *icon =
            new ZelIcon(zelIconPath("custom_icons__team.svg"), kSize, std::nullopt, {}, this);
        icon->setGeometry(0, 0, kSize, kSize);
    }
    QRect dotRect() const
    {
        // The rectangle is given for left-to-right, at x = 20 - 8 = 12, and visualRect() mirrors
        // it to x = 0 for right-to-left.
        return QStyle::visualRect(layoutDirection(), rect(), QRect(kSize - kDot, 0, kDot, kDot));
    }
};

class InvitesDot : public ZelWidget
{
public:
    explicit InvitesDot(QWidget *parent)
        : ZelWidget(parent)
    {
        setObjectName(QStringLiteral("actorInvitesDot"));
        // Lets clicks on the dot reach the banner row beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(zel().surface.q(), 1.5));
        p.setBrush(zel().error.solid.q());
        // The inset is half the 1.5 px pen, so the outline stays inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
};

class TapBox : public ZelWidget
{
public:
    explicit TapBox(std::function<void()> action) { setTapAction(std::move(action)); }
};

// The 44 px read-aloud button; drawn dimmed while disabled.
class SpeakerButton : public ZelWidget
{
public:
    explicit SpeakerButton(std::function<void()> action)
    {
        setObjectName(QStringLiteral("actor-speaker"));
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setTapAction(std::move(action));
        m_icon = new ZelIcon(zelIconPath("media__volume_up.svg"), 18);
        auto *l = new QHBoxLayout(this);
        // The left margin leaves 44 - 12 = 32 px, in which the 18 px icon is centred. The icon
        // thus sits towards the right while the whole 44 px square takes taps.
        l->setContentsMargins(12, 0, 0, 0);
        l->addWidget(m_icon, 0, Qt::AlignCenter);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // updateSpeakerButton() only switches the enabled state; the icon's colour follows from
        // here.
        if (event->type() == QEvent::EnabledChange)
            m_icon->setColor(isEnabled() ? zel().icon : zel().textDisabled);
        ZelWidget::changeEvent(event);
    }

private:
    ZelIcon *m_icon;
};

// A rebuilt part may be the one whose tap is being handled: it goes on a later turn.
void retire(QWidget *widget)
{
    // Null is allowed, since the optional parts may not exist yet. Hiding at once keeps the old
    // part from showing beside its replacement until it is deleted.
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

QString kindWord(ReactionType type)
{
    // These words are arguments for the localized error texts, not text for the user, so they must
    // not be translated.
    switch (type) {
    case ReactionType::sign:
        return QStringLiteral("sign");
    case ReactionType::done:
        return QStringLiteral("done");
    case ReactionType::reject:
        return QStringLiteral("reject");
    default:
        return QStringLiteral("other");
    }
}
} // namespace

QString EventTabDetails::reactionErrorText(ReactionType type, const ApiFailure &failure,
                                           const AppLocalizations &t)
{
    const QString word = kindWord(type);
    // Network, timeout and server failures share one text without details. Other kinds show the
    // failure's message, or its reason when the message is empty.
    switch (failure.kind()) {
    case ApiFailureKind::network:
    case ApiFailureKind::timeout:
    case ApiFailureKind::server:
        return t.eventReactionFailedOffline(word);
    default:
        return t.eventReactionFailed(word, failure.message().isEmpty() ? failure.reason()
                                                                       : failure.message());
    }
}

EventTabDetails::EventTabDetails(std::shared_ptr<ZelActor> actor, bool openInvites,
                                 std::function<void(const QString &)> onQuote,
                                 std::function<void()> onPeople, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
    , m_openInvites(openInvites)
    , m_onQuote(std::move(onQuote))
    , m_onPeople(std::move(onPeople))
{
    setObjectName(QStringLiteral("EventTabDetails"));
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("eventDetailsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_host = new QWidget;
    m_column = new QVBoxLayout(m_host);
    m_column->setSpacing(0);

    // This box stays in the column for good, while its content is replaced. A rebuilt banner
    // therefore returns to the same place instead of landing at the end; the participants, form
    // and stream boxes work alike.
    auto *bannerBox = new QWidget;
    m_bannerSlot = new QVBoxLayout(bannerBox);
    m_bannerSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(bannerBox);

    m_placeholder = new EmptyWidgetBox(t.eventNoContent());
    m_placeholder->setObjectName(QStringLiteral("eventNoContent"));
    m_placeholder->setContentsMargins(0, 20, 0, 0);
    m_column->addWidget(m_placeholder);

    const QPointer<EventTabDetails> self(this);
    m_description = new DetailsContent(QString(), false);
    m_description->setObjectName(QStringLiteral("eventDescription"));
    m_description->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_description, &QTextEdit::selectionChanged, this, [this] {
        // Qt separates paragraphs in selected text with U+2029, which is turned into a plain line
        // break before the text is quoted. The copy is kept up to date here, and the quote action
        // reads it.
        m_selected =
            m_description->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
    });
    connect(m_description, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *menu = selectionMenu(pos);
        // popup() returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_description->viewport()->mapToGlobal(pos));
    });
    m_speakerButton = new SpeakerButton([self] {
        if (!self)
            return;
        EventTelemetry::control(QStringLiteral("read_aloud"));
        self->speak();
    });
    m_speakerButton->setToolTip(t.eventReadAloud());
    m_descriptionSection = new KitSection(t.eventDescription(), m_speakerButton, m_description,
                                          QMargins(16, 12, 16, 12), QMargins(0, 0, 0, 12));
    m_column->addWidget(m_descriptionSection);
    ZelL10nContext::translated(m_descriptionSection,
                               [section = static_cast<KitSection *>(m_descriptionSection),
                                speaker = m_speakerButton](const AppLocalizations &t) {
                                   speaker->setToolTip(t.eventReadAloud());
                                   speaker->setAccessibleName(t.eventReadAloud());
                                   section->setTitle(t.eventDescription());
                               });

    auto *participantsBox = new QWidget;
    m_participantsSlot = new QVBoxLayout(participantsBox);
    m_participantsSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(participantsBox);

    auto *formBox = new QWidget;
    m_formSlot = new QVBoxLayout(formBox);
    m_formSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(formBox);

    m_column->addWidget(new EventLinkedActors(m_actor));

    auto *streamBox = new QWidget;
    m_streamSlot = new QVBoxLayout(streamBox);
    m_streamSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(streamBox);

    m_attachments = new DetailsAttachments(m_actor);
    m_column->addWidget(m_attachments);
    m_column->addStretch(1);

    m_scroll->setWidget(m_host);
    m_root->addWidget(m_scroll, 1);

    // The handle is kept because the destructor needs it to remove the listener.
    m_listener = m_actor->addListener([self] {
        if (self)
            self->refresh();
    });
    connect(&zelNotifier(), &Zel::changed, this, &EventTabDetails::rebuildStream);
    connect(&CallKitSeam::instance(), &CallKitSeam::changed, this,
            &EventTabDetails::updateSpeakerButton);
    // The signals report later changes only, so the current state is drawn once here. These calls
    // come last because they fill the boxes created above.
    rebuildStream();
    refresh();
    updateSpeakerButton();

    // Access requests are fetched only for users who may modify the actor; for others the banner
    // gets no entries from here.
    if (m_actor->privs.modify)
        detached(load(), QStringLiteral("actor_invite_list"));
}

EventTabDetails::~EventTabDetails()
{
    // The actor is shared and can outlive this page, so the listener must not stay registered on
    // it.
    m_actor->removeListener(m_listener);
}

qint64 EventTabDetails::myUserId() const
{
    const std::optional<ZelUser> &user = zelNotifier().state().user;
    return user ? user->id : 0;
}

ZelModalSheet *EventTabDetails::invitesPopup() const
{
    return m_popup;
}

int EventTabDetails::bottomPadding() const
{
    return m_bar && m_bar->isShown() ? EventReactionBar::reservedHeight(this) : 0 + 20;
}

void EventTabDetails::refresh()
{
    const bool hasDescription = !m_actor->description.isEmpty();
    // The placeholder appears only when there is neither a description nor a form. With a form
    // alone, both the placeholder and the description section are hidden.
    m_placeholder->setVisible(!hasDescription && m_actor->appId.isEmpty());
    m_descriptionSection->setVisible(hasDescription);
    // Setting the text again would drop the reader's selection, so a change elsewhere in the actor
    // leaves the description alone.
    if (m_actor->description != m_shownDescription) {
        m_shownDescription = m_actor->description;
        m_description->setText(m_shownDescription);
    }

    // The card reads the actor only in its constructor, so following a change means replacing it.
    retire(m_participants);
    const QPointer<EventTabDetails> self(this);
    m_participants = new EventParticipantsCard(m_actor, [self] {
        if (!self)
            return;
        EventTelemetry::control(QStringLiteral("participants"));
        if (self->m_onPeople)
            self->m_onPeople();
    });
    m_participantsSlot->addWidget(m_participants);

    // The smart form keeps its state while its application stays the same,
    // and follows the actor's sharing settings.
    if (m_actor->appId != m_formAppId) {
        // Going from form "a" to "b" retires the old panel and builds a new one; going from "a" to
        // an empty id only retires it. m_form is cleared in between so that it does not point at a
        // panel about to be deleted.
        m_formAppId = m_actor->appId;
        retire(m_form);
        m_form = nullptr;
        if (!m_formAppId.isEmpty()) {
            SmartFormContext context{m_formAppId, m_actor->id, m_actor->id};
            m_form = new SmartFormPanel(m_actor->accId, m_formAppId, m_actor->appSettings, context,
                                        std::nullopt);
            m_form->setObjectName(QStringLiteral("event_form_") + m_formAppId);
            m_formSlot->addWidget(m_form);
        }
    } else if (m_form) {
        // Same form, maybe new sharing settings (shared with someone in the editor).
        m_form->setSettings(m_actor->appSettings);
    }
    rebuildBanner();
    rebuildBar();
}

void EventTabDetails::rebuildBanner()
{
    // The pointer is cleared before the empty check, so with no requests left m_banner is null and
    // the box stays empty.
    retire(m_banner);
    m_banner = nullptr;
    if (m_invites->isEmpty())
        return;
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    const QPointer<EventTabDetails> self(this);
    auto *row = new TapBox([self] {
        if (!self)
            return;
        EventTelemetry::control(QStringLiteral("access_requests"));
        self->openInvitesPopup();
    });
    row->setObjectName(QStringLiteral("actor-invites"));
    row->setCursor(Qt::PointingHandCursor);
    row->setFocusPolicy(Qt::StrongFocus);
    const QString text = t.eventAccessRequests(int(m_invites->size()));
    row->setAccessibleName(text);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *icon = new InvitesIcon;
    // The dot is a child of the icon and is placed by hand, so it moves with the icon but is not
    // part of the row's layout.
    auto *dot = new InvitesDot(icon);
    dot->setGeometry(icon->dotRect());
    dot->raise();
    layout->addWidget(icon);
    auto *label = zelMakeLabel(text);
    label->setObjectName(QStringLiteral("actorInvitesText"));
    layout->addWidget(label, 1);
    auto *review = zelMakeLabel(t.eventReview());
    review->setObjectName(QStringLiteral("actorInvitesReview"));
    zelStyleLabel(review, ZelThemeContext::zelText(this).labelLarge,
                  ZelThemeContext::zel(this).primary.accent);
    layout->addWidget(review);
    m_banner =
        new KitSection(QString(), nullptr, row, QMargins(16, 12, 16, 12), QMargins(0, 0, 0, 12));
    m_bannerSlot->addWidget(m_banner);
}

void EventTabDetails::rebuildBar()
{
    const qint64 me = myUserId();
    // The bar is replaced even when only m_inFlight changed, because its buttons take their state
    // at construction.
    const AvailableActions can = m_actor->availableActions(me);
    retire(m_bar);
    const QPointer<EventTabDetails> self(this);
    m_bar = new EventReactionBar(
        can.sign, can.done, can.reject, m_inFlight,
        [self](ReactionType type) {
            if (self)
                detached(self->react(type), QStringLiteral("reaction_create"));
        },
        m_scroll);
    // bottomPadding() looks at m_bar, so it has to run after the new bar is assigned.
    m_column->setContentsMargins(16, 4, 16, bottomPadding());
    if (m_bar->isShown()) {
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly. An empty bar is skipped and keeps the hide() from its constructor.
        m_bar->show();
        m_bar->overlay();
    }
}

void EventTabDetails::rebuildStream()
{
    // Runs on every change of the global state, and without a selected workspace there is no
    // button at all.
    const std::optional<ZelSelectedWorkspace> &workspace = zelNotifier().state().workspace;
    retire(m_stream);
    m_stream = nullptr;
    if (!workspace)
        return;
    m_stream = new AddToStreamButton(m_actor, *workspace);
    m_streamSlot->addWidget(m_stream);
}

void EventTabDetails::updateSpeakerButton()
{
    // Reading aloud cannot be started from the button during a call. The call signal runs this
    // again, so the button comes back when the call ends.
    m_speakerButton->setEnabled(!CallKitSeam::instance().IsActiveCall());
}

void EventTabDetails::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // No layout manages the bar, so a new size of the page has to be passed on by hand.
    if (m_bar)
        m_bar->overlay();
}

void EventTabDetails::applyTheme()
{
    QPalette pal = m_host->palette();
    pal.setColor(QPalette::Window, zel().surface);
    m_host->setPalette(pal);
    m_host->setAutoFillBackground(true);
    if (m_banner) {
        // The banner is rebuilt often and its label is not kept in a field, so it is found by the
        // object name that rebuildBanner() gives it; both places must use the same name.
        if (auto *label = m_banner->findChild<QLabel *>(QStringLiteral("actorInvitesText")))
            zelStyleLabel(label, zelText().bodyMedium, zel().textPrimary);
    }
}

QMenu *EventTabDetails::selectionMenu(const QPoint &viewportPos)
{
    // The caller owns the returned menu. The quote action is the menu's child and goes away with
    // it.
    QMenu *standard = m_description->createStandardContextMenu(viewportPos);
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *quote = new QAction(t.eventQuote(), standard);
    quote->setObjectName(QStringLiteral("eventQuote"));
    const QPointer<EventTabDetails> self(this);
    connect(quote, &QAction::triggered, this, [self] {
        // Only an empty selection is nothing to quote (blanks are text too).
        if (!self || self->m_selected.isEmpty() || !self->m_onQuote)
            return;
        self->m_onQuote(self->m_selected);
    });
    const QList<QAction *> actions = standard->actions();
    // Puts the quote action first; with a null position insertAction() appends it, which covers an
    // empty standard menu.
    standard->insertAction(actions.isEmpty() ? nullptr : actions.first(), quote);
    return standard;
}

QCoro::Task<> EventTabDetails::load()
{
    const QPointer<EventTabDetails> self(this);
    // The request uses its own reference to the actor, so it does not depend on the page still
    // being there.
    const std::shared_ptr<ZelActor> actor = m_actor;
    auto task = guardedAsync([actor] { return zelApi().invite.list(actor->accId, actor->id); },
                             QString::fromLatin1("actor_invite_list"));
    auto result = co_await std::move(task);
    // After the wait the page may be gone, so this check has to come before the first use of a
    // member.
    if (!self)
        co_return;
    if (result) {
        // The result is added to the list rather than replacing it, so a second run would list the
        // same requests twice. The constructor starts this once.
        m_invites->append(result->invites);
        rebuildBanner();
        // The popup opens by itself only if the page was created for that and the request returned
        // something to show.
        if (m_openInvites && !result->invites.isEmpty())
            openInvitesPopup();
    }
    // Also emitted after a failed request, so a listener learns that loading has ended, not that
    // it succeeded.
    Q_EMIT invitesLoaded();
}

void EventTabDetails::openInvitesPopup()
{
    // The popup gets the same list object that the banner counts. When the popup is destroyed the
    // banner is rebuilt, so it shows the new number or disappears once the list is empty.
    m_popup = showInvitesPopup(this, m_invites, m_actor->accId);
    if (m_popup) {
        const QPointer<EventTabDetails> self(this);
        connect(m_popup, &QObject::destroyed, this, [self] {
            if (self)
                self->rebuildBanner();
        });
    }
}

void EventTabDetails::speak()
{
    // The speaker and its bar are created on the first tap and reused later. The bar joins the
    // outer layout below the scroll area, so it stays visible while the text scrolls.
    if (!m_speaker) {
        m_speaker = new DescriptionSpeaker(this);
        m_speechBar = new SpeechBar(m_speaker);
        m_root->addWidget(m_speechBar);
        // Without a speech engine the button must not look dead.
        connect(m_speaker, &DescriptionSpeaker::failed, this, [this] {
            AppToast::toast(this, ZelL10nContext::l10n(this).commonSomethingWentWrong());
        });
    }
    detached(m_speaker->start(m_actor->description), QStringLiteral("read aloud"));
}

QCoro::Task<> EventTabDetails::react(ReactionType type)
{
    // One reaction at a time: a second call returns before it reports or sends anything.
    if (m_inFlight)
        co_return;
    const std::shared_ptr<ZelActor> actor = m_actor;
    const qint64 userId = myUserId();
    // The bar is rebuilt before the request starts, which disables its buttons and shows the ring
    // during the wait.
    m_inFlight = type;
    rebuildBar();
    EventTelemetry::reaction(type, EventReactionOutcome::requested);
    // The failure callback writes here through a reference; the variable lives in the coroutine's
    // frame and so survives the wait.
    std::optional<ApiFailure> failure;
    const QPointer<EventTabDetails> self(this);
    ZelEventParameters keys;
    keys.append({QString::fromLatin1("reaction_type"), ZelEventValue(reactionTypeName(type))});
    auto task = guardedAsync(
        [actor, type] { return zelApi().reaction.create(actor->accId, actor->id, type); },
        QString::fromLatin1("reaction_create"), keys,
        [&failure](const ApiFailure &f) { failure = f; });
    auto result = co_await std::move(task);
    // "Already applied" counts as success: the server has the reaction, and the local actor only
    // needs to catch up.
    if (result || (failure && isAlreadyAppliedFailure(*failure))) {
        // Cleared before the actor changes, so a refresh() run by its listener during
        // addReaction() already builds a bar without the ring.
        if (self)
            self->m_inFlight.reset();
        // This and the outcome report do not need the page, so they also happen when the user has
        // left it during the request.
        actor->addReaction(userId, type);
        EventTelemetry::reaction(type, EventReactionOutcome::succeeded);
    } else {
        EventTelemetry::reaction(type, EventReactionOutcome::failed);
        // The message needs both a living page and a recorded failure; without either, the failed
        // outcome is still reported above.
        if (self && failure)
            AppToast::toast(self, reactionErrorText(type, *failure, ZelL10nContext::l10n(self)));
    }
    if (!self)
        co_return;
    // Both outcomes end here, so after a failure the buttons are enabled again and the user can
    // retry.
    m_inFlight.reset();
    rebuildBar();
}

} // namespace zel
