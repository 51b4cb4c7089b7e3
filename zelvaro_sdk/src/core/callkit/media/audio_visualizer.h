#pragma once

#include "core/callkit/room/local_media.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace zel {

class TrackPublication;

// The level of one audio track as a few bands, delivered every period while
// started. Readers answer the track's amplitude (linear, 1 = full scale);
// the bands carry it on a meter scale in 0..1 that is linear in decibels, so
// speech at ordinary levels fills most of a meter rather than its first step.
class AudioVisualizer : public QObject
{
    Q_OBJECT
public:
    // Answers the track's current amplitude (0..1 of full scale); may fail,
    // which skips a period.
    using LevelReader = std::function<QCoro::Task<double>()>;

    static constexpr int kBands = 7;
    static constexpr qint64 kPeriodMs = 100;

    explicit AudioVisualizer(LevelReader reader, Clock &clock = Clock::system(),
                             QObject *parent = nullptr);
    ~AudioVisualizer() override;

    // A local microphone capture, read through its statistics.
    static std::unique_ptr<AudioVisualizer> forLocalTrack(std::shared_ptr<LocalAudioTrack> track,
                                                          Clock &clock = Clock::system());
    // A published microphone: the level of its captured audio as its
    // sender statistics read it; 0 while the publication is muted.
    static std::unique_ptr<AudioVisualizer>
    forPublication(std::shared_ptr<TrackPublication> publication, Clock &clock = Clock::system());

    void start();
    void stop();
    // Stops for good; later starts do nothing.
    void dispose();
    bool isRunning() const { return m_timer != 0; }

    // The quietest level a meter shows, in dB below full scale: a meter
    // level is 0 at this level or below and rises evenly to 1 at full scale.
    static constexpr double kFloorDbfs = -60.0;

    // The meter level (0..1) of an amplitude (1 = full scale); 0 for silence
    // and for a value that is not a number.
    static double meterLevelOf(double amplitude);

    // The bands of one meter level: highest in the middle.
    static QList<double> bandsOf(double level);

Q_SIGNALS:
    void levels(const QList<double> &values);

private:
    void schedule();
    QCoro::Task<> tick();

    LevelReader m_reader;
    Clock &m_clock;
    Clock::TimerId m_timer = 0;
    bool m_reading = false;
    bool m_disposed = false;
};

} // namespace zel
