#pragma once

#include "core/callkit/transcript/caption_settings.h"
#include "screens/meeting/video/call_participant.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QHash>
#include <QMarginsF>
#include <QPointer>

#include <optional>

namespace zel {

class AdaptiveCallGrid;
class ButtonsBar;
class CallKit;
class CompactCallGrid;
class Participant;
class Room;

// The insets of the stage's adaptive grid: room for the control dock (and
// the stop-sharing button above it while the user shares the screen).
struct CallStageInsets
{
    static double dockReserve(const QMarginsF &viewInsets, bool sharing);
    static QMarginsF wide(const QMarginsF &viewInsets, bool sharing);
};

// Where the live captions lie over the stage: centred, at most 640 wide,
// between the left and right distances, at the top or above the dock.
struct CaptionsPlacement
{
    static constexpr int kMaxWidth = 640;
    int left = 12;
    int right = 12;
    std::optional<int> top;
    std::optional<int> bottom;
    bool operator==(const CaptionsPlacement &) const = default;

    static CaptionsPlacement of(CaptionPosition position, bool compactLandscape);
    // The overlay's box of the given height in a stage of that size.
    QRect rectIn(const QSize &stage, int height) const;
};

// The video stage of the running call: every participant as a tile, the
// user's own first, then those with video, those with audio and the rest,
// agenda numbers before all; a shared screen as a tile of its own after its
// sharer's; the selected participant alone in spotlight (with the user's
// self-view while the camera is on); the captions and the control dock over
// the tiles. Rebuilt on every change of the engine; tiles are kept by key.
class CallWidget : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kSelfViewSize = 100;
    static constexpr int kSelfViewLeft = 20;

    // One grid tile: its key, its participant and what it shows.
    struct TileSpec
    {
        QString key;
        Participant *participant = nullptr;
        CallParticipant::Options options;
    };

    explicit CallWidget(CallKit &kit, Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~CallWidget() override;

    // The captions overlay, placed above the tiles and below the dock.
    void setCaptions(QWidget *overlay);
    QWidget *captions() const { return m_captions; }
    // The overlay's box for its height in a stage of that size, by the
    // caption position setting and the window's shape.
    QRect captionsRect(const QSize &stage, int height) const;

    // The ordered grid tiles of a room.
    static QList<TileSpec> buildParticipants(Room *room, const CallKit &kit);
    QList<TileSpec> buildParticipants() const;
    // Width over height of a compact grid cell.
    static double callGridAspect(const QSizeF &stage, int count, bool landscape);

    // What the stage shows now.
    bool landscape() const;
    bool tablet() const;
    bool compactLandscape() const { return landscape() && !tablet(); }
    QStringList keys() const;
    // The grid tiles' names, in order (the spotlight's alone in spotlight).
    QStringList names() const;
    QList<CallParticipant *> gridTiles() const;
    CallParticipant *tile(const QString &key) const { return m_tiles.value(key); }
    CallParticipant *spotlightTile() const { return m_spotlight; }
    CallParticipant *selfView() const { return m_selfView; }
    AdaptiveCallGrid *adaptiveGrid() const;
    CompactCallGrid *compactGrid() const;
    ButtonsBar *buttonsBar() const;
    int rebuilds() const { return m_rebuilds; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildCall();
    void buildSpotlight(Room *room);
    void buildGrid(Room *room);
    void clearGrid();
    void clearSpotlight();
    void place();
    QMarginsF viewInsets() const;
    QSizeF windowSize() const;

    CallKit &m_kit;
    Clock &m_clock;
    QHash<QString, QPointer<CallParticipant>> m_tiles;
    QStringList m_order;
    QPointer<CallParticipant> m_spotlight;
    QPointer<CallParticipant> m_selfView;
    QPointer<AdaptiveCallGrid> m_adaptive;
    QPointer<CompactCallGrid> m_compact;
    QPointer<QWidget> m_captions;
    QPointer<ButtonsBar> m_buttons;
    bool m_wasTablet = false;
    bool m_wasLandscape = false;
    int m_rebuilds = 0;
};

} // namespace zel
