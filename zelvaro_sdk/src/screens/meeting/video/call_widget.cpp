/*
 * Turns the state of the call into the widgets of the stage. A change of the kit leads to
 * buildCall(), which shows either the selected participant with a small self view or a grid of
 * everyone, and removes the widgets of the other mode. Grid tiles are matched by key between
 * builds, so people who stay keep their tile. Every build ends in place(), which sets the geometry
 * and stacks captions and buttons above the tiles. A resize just places again, unless the device
 * class or the orientation has changed, which calls for a new build.
 */
#include "screens/meeting/video/call_widget.h"

#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/room.h"
#include "screens/meeting/video/adaptive_call_grid.h"
#include "screens/meeting/video/buttons_bar.h"
#include "theme/zel_breakpoints.h"
#include "theme/zel_media_query.h"

#include <QEvent>

#include <algorithm>

namespace zel {

namespace {

// False for an empty list. The source is not looked at, so an unmuted screen share counts as video
// even with the camera off.
bool hasUnmuted(const QList<TrackPublicationPtr> &publications)
{
    return std::any_of(publications.begin(), publications.end(),
                       [](const TrackPublicationPtr &p) { return !p->isMuted(); });
}

// Goes by the source alone: a muted share still counts.
bool hasScreenShare(const Participant *participant)
{
    const auto publications = participant->videoTrackPublications();
    return std::any_of(publications.begin(), publications.end(), [](const TrackPublicationPtr &p) {
        return p->source() == TrackSource::ScreenShare;
    });
}

// Keeps a missing attribute apart from one that is present but empty.
std::optional<QString> userIdOf(const Participant *participant)
{
    const RoomAttributes attributes = participant->attributes();
    if (!attributes.contains(QStringLiteral("userId")))
        return std::nullopt;
    return attributes.value(QStringLiteral("userId"));
}

// For the identity "anna" the keys are "CallParticipant_anna" and "CallParticipant_anna_sharing",
// so one person's camera and screen tiles stay distinct.
const QString kKeyPrefix = QStringLiteral("CallParticipant_");
const QString kSharingSuffix = QStringLiteral("_sharing");

} // namespace

// With no bottom inset this is 40 + 74 + 16 = 130, or 190 while sharing. An inset counts once it
// exceeds 40: 50 gives 140.
double CallStageInsets::dockReserve(const QMarginsF &viewInsets, bool sharing)
{
    return std::max(viewInsets.bottom(), 40.0) + 74 + 16 + (sharing ? 60 : 0);
}

QMarginsF CallStageInsets::wide(const QMarginsF &viewInsets, bool sharing)
{
    return QMarginsF(12, 4, 12, dockReserve(viewInsets, sharing));
}

// Sets exactly one of top and bottom; rectIn() relies on this to tell which edge to measure from.
CaptionsPlacement CaptionsPlacement::of(CaptionPosition position, bool compactLandscape)
{
    CaptionsPlacement out;
    out.left = 12;
    out.right = compactLandscape ? 130 : 12;
    if (position == CaptionPosition::top)
        out.top = 12;
    else
        out.bottom = compactLandscape ? 12 : 118;
    return out;
}

// Centres the captions in the room between the margins, not in the stage. In compact landscape a
// stage 800 wide leaves 658 from x 12. Bottom captions grow upwards: 60 high on a stage of 400
// with a bottom margin of 12, they start at 328.
QRect CaptionsPlacement::rectIn(const QSize &stage, int height) const
{
    const int room = std::max(0, stage.width() - left - right);
    const int width = std::min(kMaxWidth, room);
    const int x = left + (room - width) / 2;
    const int y = top ? *top : stage.height() - bottom.value_or(0) - height;
    // Captions taller than their room keep their top edge in view.
    return QRect(x, std::max(0, y), width, height);
}

CallWidget::CallWidget(CallKit &kit, Clock &clock, QWidget *parent)
    : ZelWidget(parent)
    , m_kit(kit)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("CallWidget"));
    connect(&m_kit, &CallKitSeam::changed, this, &CallWidget::buildCall);
    buildCall();
}

CallWidget::~CallWidget() = default;

// Falls back to the widget's own size while there is no media data or its size is empty.
QSizeF CallWidget::windowSize() const
{
    const auto media = ZelMediaQuery::of(this);
    if (media && !media->size.isEmpty())
        return media->size;
    return QSizeF(size());
}

// Judged by the window and not by this widget; a square window counts as portrait.
bool CallWidget::landscape() const
{
    const QSizeF window = windowSize();
    return window.width() > window.height();
}

bool CallWidget::tablet() const
{
    return ZelBreakpoints::isTabletDevice(this);
}

QMarginsF CallWidget::viewInsets() const
{
    const auto media = ZelMediaQuery::of(this);
    return media ? media->padding : QMarginsF();
}

// Collects the tiles in the order local participant, unmuted video, unmuted audio, everyone else,
// and then hands that list to the agenda sort. Without a room the result is empty.
QList<CallWidget::TileSpec> CallWidget::buildParticipants(Room *room, const CallKit &kit)
{
    QList<TileSpec> out;
    if (!room)
        return out;
    QList<Participant *> withVideo, withAudio, others;
    for (RemoteParticipant *remote : room->remoteParticipants()) {
        // The first match wins, so someone with both video and audio is listed once, under video.
        if (hasUnmuted(remote->videoTrackPublications()))
            withVideo << remote;
        else if (hasUnmuted(remote->audioTrackPublications()))
            withAudio << remote;
        else
            others << remote;
    }
    QList<Participant *> all;
    LocalParticipant *local = room->localParticipant();
    if (local)
        all << local;
    all << withVideo << withAudio << others;
    const CallKit *engine = &kit;
    all = AgendaOrder::sorted<Participant *>(
        all, [engine](Participant *const &p) { return engine->agendaNumber(p); });
    const QString localIdentity = local ? local->identity() : QString();
    for (Participant *p : all) {
        TileSpec camera;
        camera.key = kKeyPrefix + p->identity();
        camera.participant = p;
        // An empty local identity matches nobody; otherwise a remote participant with an empty
        // identity would be marked as local.
        camera.options.local = !localIdentity.isEmpty() && p->identity() == localIdentity;
        camera.options.agendaNumber = kit.agendaOrder().numberFor(p->identity(), userIdOf(p));
        out << camera;
        // The shared screen follows directly after its owner's camera tile and carries neither the
        // agenda number nor the local mark.
        if (hasScreenShare(p)) {
            TileSpec sharing;
            sharing.key = kKeyPrefix + p->identity() + kSharingSuffix;
            sharing.participant = p;
            sharing.options.screenShare = true;
            out << sharing;
        }
    }
    return out;
}

QList<CallWidget::TileSpec> CallWidget::buildParticipants() const
{
    return buildParticipants(m_kit.room(), m_kit);
}

double CallWidget::callGridAspect(const QSizeF &stage, int count, bool landscape)
{
    return CompactCallGrid::aspectFor(stage, count, landscape);
}

// Passing null just forgets the overlay; an earlier one is neither hidden nor deleted here.
void CallWidget::setCaptions(QWidget *overlay)
{
    m_captions = overlay;
    if (!overlay)
        return;
    if (overlay->parentWidget() != this)
        overlay->setParent(this);
    // setParent() hides a widget, so it has to be shown again.
    overlay->show();
    place();
}

QRect CallWidget::captionsRect(const QSize &stage, int height) const
{
    return CaptionsPlacement::of(m_kit.captionSettings().position(), compactLandscape())
        .rectIn(stage, height);
}

// Safe to call repeatedly: widgets that still fit are updated, the others are replaced or deleted.
void CallWidget::buildCall()
{
    ++m_rebuilds;
    // Remembered so that resizeEvent() and event() can tell when this build no longer suits the
    // window.
    m_wasTablet = tablet();
    m_wasLandscape = landscape();
    Room *room = m_kit.room();
    const SelectedParticipant &selected = m_kit.selectedParticipant();
    // A selection whose participant is null is treated like none and leads to the grid.
    if (room && !selected.isNone() && selected.participant) {
        clearGrid();
        buildSpotlight(room);
    } else {
        clearSpotlight();
        buildGrid(room);
    }
    LocalParticipant *local = room ? room->localParticipant() : nullptr;
    // The bar belongs to one local participant, so it is replaced when that object changes and
    // kept through other rebuilds.
    if (local && (!m_buttons || m_buttons->participant() != local)) {
        delete m_buttons;
        m_buttons = new ButtonsBar(m_kit, local, this);
        m_buttons->show();
    } else if (!local && m_buttons) {
        delete m_buttons;
    }
    // Last, because widgets made above have no geometry or stacking order yet.
    place();
}

void CallWidget::buildSpotlight(Room *room)
{
    const SelectedParticipant &selected = m_kit.selectedParticipant();
    Participant *who = selected.participant;
    CallParticipant::Options options;
    options.screenShare = selected.screenShare;
    options.spotlight = true;
    options.agendaNumber = m_kit.agendaNumber(who);
    // An existing spotlight tile is handed the new person instead of being built again.
    if (m_spotlight)
        m_spotlight->update(who, options);
    else
        m_spotlight = new CallParticipant(&m_kit, who, options, m_clock, this);
    m_spotlight->show();

    LocalParticipant *local = room->localParticipant();
    // The self view exists only while the local camera is on; switching it off deletes the tile.
    if (local && local->isCameraEnabled()) {
        CallParticipant::Options self;
        self.local = true;
        self.agendaNumber = m_kit.agendaNumber(local);
        if (m_selfView)
            m_selfView->update(local, self);
        else
            m_selfView = new CallParticipant(&m_kit, local, self, m_clock, this);
        m_selfView->show();
    } else {
        delete m_selfView;
    }
}

void CallWidget::buildGrid(Room *room)
{
    const QList<TileSpec> specs = buildParticipants(room, m_kit);
    QHash<QString, QPointer<CallParticipant>> next;
    QList<QWidget *> ordered;
    m_order.clear();
    for (const TileSpec &spec : specs) {
        // Taking the tile out leaves in m_tiles just those nobody asked for. Going from A, B to B,
        // C, tile B is reused, C is created and A is deleted below. An entry whose tile is already
        // gone gives null and a new tile.
        CallParticipant *tile = m_tiles.take(spec.key);
        if (tile)
            tile->update(spec.participant, spec.options);
        else
            tile = new CallParticipant(&m_kit, spec.participant, spec.options, m_clock);
        tile->setProperty("tileKey", spec.key);
        next.insert(spec.key, tile);
        ordered << tile;
        m_order << spec.key;
    }
    for (const QPointer<CallParticipant> &gone : std::as_const(m_tiles))
        delete gone.data();
    m_tiles = next;

    // Kept tiles leave a grid of the other kind before it goes with them.
    QWidget *leaving = tablet() ? static_cast<QWidget *>(m_compact) : m_adaptive;
    if (leaving)
        for (QWidget *tile : std::as_const(ordered))
            if (leaving->isAncestorOf(tile))
                tile->setParent(this);
    if (tablet()) {
        delete m_compact;
        const bool sharing =
            room && room->localParticipant() && room->localParticipant()->isScreenShareEnabled();
        // The wide grid keeps clear of the dock through its insets, which grow while the local
        // screen is shared; the compact grid is given the orientation instead.
        const QMarginsF insets = CallStageInsets::wide(viewInsets(), sharing);
        if (!m_adaptive) {
            m_adaptive = new AdaptiveCallGrid(ordered, insets, CallGridLayout::kGap, this);
            m_adaptive->show();
        } else {
            m_adaptive->setInsets(insets);
            m_adaptive->setTiles(ordered);
        }
    } else {
        delete m_adaptive;
        if (!m_compact) {
            m_compact = new CompactCallGrid(ordered, landscape(), this);
            m_compact->show();
        } else {
            m_compact->setTiles(ordered, landscape());
        }
    }
}

// Tiles are not kept through a spotlight: returning to the grid creates new ones.
void CallWidget::clearGrid()
{
    for (const QPointer<CallParticipant> &tile : std::as_const(m_tiles))
        delete tile.data();
    m_tiles.clear();
    m_order.clear();
    delete m_adaptive;
    delete m_compact;
}

void CallWidget::clearSpotlight()
{
    delete m_spotlight;
    delete m_selfView;
}

// Lowers the spotlight and grids, then raises the self view, the captions and finally the buttons,
// so the buttons end on top.
void CallWidget::place()
{
    const QRect box = rect();
    if (m_spotlight) {
        m_spotlight->setGeometry(box);
        m_spotlight->lower();
    }
    if (m_selfView) {
        // The gap below the self view. In portrait on a stage 800 high its lower edge lies at 650.
        const int bottom = landscape() ? 20 : 150;
        m_selfView->setGeometry(kSelfViewLeft, height() - bottom - kSelfViewSize, kSelfViewSize,
                                kSelfViewSize);
        m_selfView->raise();
    }
    if (m_adaptive) {
        m_adaptive->setGeometry(box);
        m_adaptive->lower();
    }
    if (m_compact) {
        m_compact->setGeometry(box);
        m_compact->lower();
    }
    // The overlay places itself (through captionsRect) when its stage resizes.
    if (m_captions)
        m_captions->raise();
    if (m_buttons) {
        m_buttons->setGeometry(box);
        m_buttons->raise();
    }
}

// The grid kind and its orientation are fixed when it is built, so crossing either boundary needs
// a rebuild, while other resizes just move the widgets.
void CallWidget::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    if (tablet() != m_wasTablet || landscape() != m_wasLandscape)
        buildCall();
    else
        place();
}

bool CallWidget::event(QEvent *event)
{
    // A new window (the stage was added to one) can change the grid's kind.
    if (event->type() == QEvent::Show && (tablet() != m_wasTablet || landscape() != m_wasLandscape))
        buildCall();
    return ZelWidget::event(event);
}

AdaptiveCallGrid *CallWidget::adaptiveGrid() const
{
    return m_adaptive;
}

CompactCallGrid *CallWidget::compactGrid() const
{
    return m_compact;
}

ButtonsBar *CallWidget::buttonsBar() const
{
    return m_buttons;
}

QStringList CallWidget::keys() const
{
    return m_order;
}

// Walks m_order because the hash has no order of its own, and skips tiles that no longer exist.
QList<CallParticipant *> CallWidget::gridTiles() const
{
    QList<CallParticipant *> out;
    for (const QString &key : m_order)
        if (CallParticipant *tile = m_tiles.value(key))
            out << tile;
    return out;
}

// With a spotlight this lists that one person and leaves out the self view. In the grid, someone
// sharing a screen appears twice, once per tile.
QStringList CallWidget::names() const
{
    QStringList out;
    if (m_spotlight) {
        if (Participant *p = m_spotlight->participant())
            out << p->name();
        return out;
    }
    for (CallParticipant *tile : gridTiles())
        if (Participant *p = tile->participant())
            out << p->name();
    return out;
}

} // namespace zel
