#pragma once

#include "core/callkit/room/participant.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QPointer>

#include <optional>

namespace zel {

class CallKit;
class CallNamePlate;
class CallTile;
class VideoTrackWidget;

// One tile of the video stage: a participant's camera or shared screen (or
// its avatar), its name plate, agenda number, raised hand and latest
// reaction, and for other participants the full-screen action. A new
// reaction launches the emoji fireworks. The tile keeps its emoji, hand and
// zoom for as long as the stage keeps it (the stage keys tiles by identity);
// a tile given another person (the spotlight, the mini window's speaker)
// shows that person's.
class CallParticipant : public ZelWidget
{
    Q_OBJECT
public:
    struct Options
    {
        bool screenShare = false;
        bool spotlight = false;
        bool local = false;
        std::optional<int> agendaNumber;
        bool operator==(const Options &) const = default;
    };

    // kit: where the full-screen action changes the spotlight (none: the
    // action only reports).
    CallParticipant(CallKit *kit, Participant *participant, Options options,
                    Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~CallParticipant() override;

    // The stage gives a kept tile its participant and options again; a new
    // participant's metadata is read at once.
    void update(Participant *participant, Options options);

    Participant *participant() const { return m_participant; }
    const Options &options() const { return m_options; }
    std::optional<QString> emoji() const { return m_emoji; }
    bool handRaised() const { return m_hand; }
    CallTile *tile() const { return m_tile; }
    CallNamePlate *namePlate() const { return m_plate; }
    VideoTrackWidget *video() const { return m_video; }
    // Labels of the status items in stacking order, top first ("✋", the
    // emoji, then "plate").
    QStringList statusOrder() const;
    // How many times the tile was built (tests see a rebuild happen or not).
    int builds() const { return m_builds; }

    // The metadata text of the participant arrived (first frame, update).
    void onMetadata(const QString &metadata);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void retranslate() override;

private:
    struct Model;
    void attach(Participant *participant);
    void detach();
    void onParticipantChanged();
    // Takes the emoji and hand from a metadata text (fireworks for a new
    // emoji) without rebuilding.
    void readMetadata(const QString &metadata);
    void rebuild(bool force = false);
    Model modelOf() const;

    QPointer<CallKit> m_kit;
    QPointer<Participant> m_participant;
    Options m_options;
    Clock &m_clock;
    std::optional<QString> m_emoji;
    bool m_hand = false;
    QList<QMetaObject::Connection> m_links;
    VideoTrackWidget *m_video = nullptr;
    CallTile *m_tile = nullptr;
    CallNamePlate *m_plate = nullptr;
    std::unique_ptr<Model> m_model;
    int m_builds = 0;
};

} // namespace zel
