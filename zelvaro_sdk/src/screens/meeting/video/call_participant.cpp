/*
 * Keeps one tile in step with a participant. The participant's signals, and update() from outside,
 * all lead to rebuild(), which takes a snapshot of what should be seen and stops if it equals the
 * last one. Otherwise it builds a new plate, marks, button and CallTile around the same video
 * widget, then deletes the old tile. Metadata first passes through readMetadata(), which stores
 * the reaction and raised hand for the next snapshot. Callbacks given to the plate and button hold
 * weak pointers, since they may outlive what they point to.
 */
#include "screens/meeting/video/call_participant.h"

#include "app_localizations.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/participant.h"
#include "core/ui/firework_service.h"
#include "screens/meeting/info/participant_info_sheet.h"
#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/video/call_name_plate.h"
#include "screens/meeting/video/call_tile.h"
#include "screens/meeting/video/call_tile_parts.h"
#include "screens/meeting/video/video_track_widget.h"
#include "theme/zel_theme_context.h"
#include "utils/detached.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QLayout>
#include <QTimer>

#include <algorithm>

namespace zel {

namespace {
const QString kHand = QStringLiteral("\u270B");
} // namespace

// What a tile shows; a rebuild that would show the same keeps the views.
struct CallParticipant::Model
{
    QString title;
    bool microphoneOff = false;
    bool you = false;
    bool speaking = false;
    // Stays 0 unless the person speaks with the microphone on. While they do, each change of level
    // makes the snapshot differ and so builds a new tile.
    double level = 0;
    QString deviceIcon;
    ConnectionQuality quality = ConnectionQuality::Unknown;
    bool tappable = false;
    bool hasVideo = false;
    std::optional<int> badge;
    std::optional<QString> emoji;
    bool hand = false;
    // Whether the tile gets the full-screen button.
    bool action = false;
    bool spotlight = false;
    bool operator==(const Model &) const = default;
};

CallParticipant::CallParticipant(CallKit *kit, Participant *participant, Options options,
                                 Clock &clock, QWidget *parent)
    : ZelWidget(parent)
    , m_kit(kit)
    , m_options(options)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("CallParticipant"));
    // Must exist before the first rebuild(), which refreshes it straight away.
    m_video = new VideoTrackWidget(kit ? kit->room() : nullptr, participant, m_options.screenShare,
                                   m_options.spotlight, m_clock);
    attach(participant);
    rebuild(true);
    // After the first frame: the reaction and hand the metadata already holds.
    QPointer<CallParticipant> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_participant)
            self->onMetadata(self->m_participant->metadata());
    });
}

CallParticipant::~CallParticipant()
{
    // Cuts the participant's signals before any member is destroyed, so none can arrive in a
    // half-destroyed tile.
    detach();
}

void CallParticipant::attach(Participant *participant)
{
    // Expects the links to the former participant to be gone already; otherwise both would go on
    // driving this tile. A null participant simply leaves it without links.
    m_participant = participant;
    if (!participant)
        return;
    QPointer<CallParticipant> self(this);
    m_links << connect(participant, &Participant::changed, this,
                       &CallParticipant::onParticipantChanged);
    m_links << connect(participant, &Participant::metadataUpdated, this,
                       &CallParticipant::onMetadata);
    m_links << connect(participant, &Participant::attributesChanged, this,
                       &CallParticipant::onParticipantChanged);
    m_links << connect(participant, &Participant::connectionQualityUpdated, this,
                       &CallParticipant::onParticipantChanged);
}

void CallParticipant::detach()
{
    for (const QMetaObject::Connection &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
}

void CallParticipant::update(Participant *participant, Options options)
{
    // Compared here because m_options is overwritten further down.
    const bool videoChanged =
        options.screenShare != m_options.screenShare || options.spotlight != m_options.spotlight;
    if (participant != m_participant) {
        // Another person in this tile (the spotlight moving to a new
        // sharer) starts from nothing shown; the same person on a new record
        // keeps what was shown, so an unchanged reaction plays no fireworks.
        const bool samePerson =
            m_participant && participant && m_participant->identity() == participant->identity();
        if (!samePerson) {
            m_emoji.reset();
            m_hand = false;
        }
        detach();
        attach(participant);
        // When the video widget is about to be replaced, the new one receives the participant
        // through its constructor instead.
        if (!videoChanged)
            m_video->setParticipant(participant);
        // Reads without rebuilding, as both ways out of this method end in a rebuild.
        readMetadata(participant ? participant->metadata() : QString());
    }
    m_options = options;
    if (videoChanged) {
        delete m_video;
        m_video = new VideoTrackWidget(m_kit ? m_kit->room() : nullptr, participant,
                                       m_options.screenShare, m_options.spotlight, m_clock);
        // Forced, because the snapshot doesn't record which video widget is in the tile: an equal
        // one would otherwise keep a tile whose video has just been deleted.
        rebuild(true);
        return;
    }
    rebuild();
}

void CallParticipant::onParticipantChanged()
{
    rebuild();
}

void CallParticipant::onMetadata(const QString &metadata)
{
    // The stored reaction and hand must be up to date before the snapshot copies them.
    readMetadata(metadata);
    rebuild();
}

void CallParticipant::readMetadata(const QString &metadata)
{
    const ParticipantMetadata parsed = CallKit::participantMetadataParse(metadata);
    const auto reaction = parsed.reactions.getGlobalReaction();
    // Compares with the remembered emoji, so repeated metadata with the same reaction plays
    // nothing. Once the reaction has been cleared, the same emoji counts as new and plays again.
    if (reaction && std::optional<QString>(reaction->emoji) != m_emoji)
        FireworkService::instance().showFireworks(this, {reaction->emoji});
    m_emoji = reaction ? std::optional<QString>(reaction->emoji) : std::nullopt;
    m_hand = parsed.reactions.raisedHand;
}

CallParticipant::Model CallParticipant::modelOf() const
{
    Model m;
    const Participant *p = m_participant;
    // A shared-screen tile stands for the screen, not the person: it carries no microphone,
    // speech, device or agenda marks, and its plate can't be tapped. Connection quality, reaction
    // and hand are still taken over.
    const bool share = m_options.screenShare;
    const QString name = p ? p->name() : QString();
    m.title = share ? ZelL10nContext::l10n(this).callPresenting(name) : name;
    m.microphoneOff = !share && p && !p->isMicrophoneEnabled();
    m.you = m_options.local && !share;
    m.speaking = !share && p && p->isSpeaking();
    // Reading the level needs no null test here, since m.speaking is true only with a participant.
    m.level = m.speaking && !m.microphoneOff ? p->audioLevel() : 0;
    m.deviceIcon = share || !p ? QString() : deviceIconOf(*p);
    m.quality = p ? p->connectionQuality() : ConnectionQuality::Unknown;
    m.tappable = !share && p;
    m.hasVideo = bool(VideoTrackWidget::trackOf(p, share));
    if (!share)
        m.badge = m_options.agendaNumber;
    m.emoji = m_emoji;
    m.hand = m_hand;
    // The user's own tiles get no full-screen button, whether camera or shared screen.
    m.action = !m_options.local;
    m.spotlight = m_options.spotlight;
    return m;
}

void CallParticipant::rebuild(bool force)
{
    // Runs ahead of the comparison, so the video widget is refreshed even when the tile stays as
    // it is.
    m_video->refresh();
    Model next = modelOf();
    if (!force && m_model && *m_model == next)
        return;
    ++m_builds;
    // Taken from the old tile while it still exists, so the new tile's frame goes on from the same
    // point instead of jumping. -1 means there was no tile before.
    const double previousFrame = m_tile ? m_tile->frameProgress() : -1;
    const AppLocalizations &t = ZelL10nContext::l10n(this);

    CallNamePlate::Config plate;
    plate.title = next.title;
    plate.microphoneOff = next.microphoneOff;
    plate.you = next.you;
    plate.audioLevel = next.level;
    plate.speaking = next.speaking;
    plate.deviceIcon = next.deviceIcon;
    plate.quality = next.quality;
    if (next.tappable) {
        QPointer<CallParticipant> self(this);
        plate.onTap = [self] {
            // The participant is read at the moment of the tap, so after update() the sheet opens
            // for the current one.
            if (!self || !self->m_participant)
                return;
            detached(showParticipantInfo(self, self->m_participant, self->m_options.local),
                     QStringLiteral("participant_info"));
        };
    }
    // From here m_plate points to the new plate; the old one goes with the old tile.
    m_plate = new CallNamePlate(std::move(plate));
    const ZelTextStyle large = ZelThemeContext::zelText(nullptr).titleLarge;
    QList<QWidget *> items{m_plate};
    // A reaction with an empty emoji adds no mark.
    if (next.emoji && !next.emoji->isEmpty()) {
        auto *emoji = new CallTileText(*next.emoji, large, CallStage::white());
        emoji->setObjectName(QStringLiteral("callTileEmoji"));
        items << emoji;
    }
    if (next.hand) {
        auto *hand = new CallTileText(kHand, large, CallStage::white());
        hand->setObjectName(QStringLiteral("callTileHand"));
        items << hand;
    }

    CallTile::Parts parts;
    // Takes the video out of the old tile. Qt deletes a widget's children with it, so the delete
    // below would otherwise destroy the video too.
    m_video->setParent(nullptr);
    parts.video = m_video;
    parts.highlight = next.speaking;
    // Only the spotlight tile has square corners.
    parts.rounded = !next.spotlight;
    parts.hasVideo = next.hasVideo;
    parts.clock = &m_clock;
    if (next.badge)
        parts.badge = new AgendaNumberBadge(*next.badge);
    // The spotlight lists plate, emoji, hand for its top column. Other tiles use the bottom column
    // with the list reversed: hand, emoji, plate.
    if (next.spotlight) {
        parts.top = items;
    } else {
        std::reverse(items.begin(), items.end());
        parts.bottom = items;
    }
    if (next.action) {
        QPointer<CallParticipant> self(this);
        const bool spotlight = next.spotlight;
        parts.action = new CallTileAction(
            spotlight ? zelIconPath("interface__screen_normal.svg")
                      : zelIconPath("interface__screen_full.svg"),
            spotlight ? t.callExitFullScreen() : t.callFullScreen(),
            [self, spotlight] {
                if (!self || !self->m_kit)
                    return;
                // A turn later: the change rebuilds the stage, which may
                // remove this tile and its button.
                QPointer<CallKit> kit = self->m_kit;
                QPointer<Participant> who = spotlight ? nullptr : self->m_participant;
                // Copied now because the tile may be gone when the timer fires. For the same
                // reason the kit, not the tile, is the timer's context.
                const bool share = self->m_options.screenShare;
                QTimer::singleShot(0, kit, [kit, who, spotlight, share] {
                    if (!kit)
                        return;
                    // Leaving full screen clears the selection with a null participant. Entering
                    // it does nothing if the participant has gone in the meantime.
                    if (spotlight)
                        kit->selectParticipant(nullptr, false);
                    else if (who)
                        kit->selectParticipant(who, share);
                });
            },
            QStringLiteral("fullscreen"), !spotlight);
    }
    CallTile *old = m_tile;
    // The new tile is in place and shown before the old one is deleted, so there is no moment
    // without a tile.
    m_tile = new CallTile(std::move(parts), this);
    m_tile->setGeometry(rect());
    if (previousFrame >= 0)
        m_tile->animateFrameFrom(previousFrame);
    m_tile->show();
    delete old;
    // Comes last, since moving from the snapshot leaves its strings unusable for the steps above.
    m_model = std::make_unique<Model>(std::move(next));
}

QStringList CallParticipant::statusOrder() const
{
    QStringList out;
    if (!m_tile)
        return out;
    // Each tile fills one of the two columns: the top one in the spotlight, the bottom one
    // elsewhere.
    QWidget *column = m_tile->bottomColumn() ? m_tile->bottomColumn() : m_tile->topColumn();
    if (!column)
        return out;
    QLayout *layout = column->layout();
    for (int i = 0; layout && i < layout->count(); ++i) {
        QWidget *w = layout->itemAt(i)->widget();
        // The plate is told apart by its pointer, and the emoji and hand give their own text.
        // Layout items without a widget match neither test and are left out.
        if (w == m_plate)
            out << QStringLiteral("plate");
        else if (auto *text = qobject_cast<CallTileText *>(w))
            out << text->text();
    }
    return out;
}

void CallParticipant::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // The tile isn't in a layout, so it has to be fitted to the new size by hand.
    if (m_tile)
        m_tile->setGeometry(rect());
}

void CallParticipant::retranslate()
{
    // The presenting title comes from the catalogue.
    if (m_video)
        rebuild();
}

} // namespace zel
