#pragma once

#include "core/analytics/zel_event.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <exception>
#include <functional>

namespace zel {

class TtsEngine;

// Reads an event's description aloud, sentence by sentence, with pause and
// resume, skipping by sentences and a speed. Durations are estimated from the
// text (14 characters a second at speed 1). Every engine failure ends the
// session quietly. Emits `changed` on every visible change.
class DescriptionSpeaker : public QObject
{
    Q_OBJECT
public:
    using ErrorRecorder =
        std::function<void(const std::exception_ptr &error, const ZelEventParameters &context)>;

    // The recorder defaults to the analytics error recorder.
    explicit DescriptionSpeaker(QObject *parent = nullptr, ErrorRecorder recorder = {});
    ~DescriptionSpeaker() override;

    const QStringList &sentences() const { return m_sentences; }
    int sentenceIndex() const { return m_index; }
    bool isActive() const { return m_active; }
    bool isPlaying() const { return m_playing; }
    double speed() const { return m_speed; }

    qint64 totalMs() const;
    qint64 positionMs() const;
    double progress() const;

    // Starts a reading session from the first sentence; a description without
    // text starts nothing (a running session goes on).
    QCoro::Task<> start(QString description);
    void stop();
    void toggle();
    void skip(int sentences);
    QCoro::Task<> setSpeed(double speed);

    static QString toPlainText(const QString &description);
    static QStringList splitSentences(const QString &plain);
    // c characters at the speed, in whole milliseconds.
    static qint64 durationMs(qint64 characters, double speed);
    // The engine rate of a speed: half of it, kept within 0.1 to 1.0.
    static double rateFor(double speed);

Q_SIGNALS:
    void changed();
    // A reading could not start or broke off (no speech engine, an engine
    // error); the session has ended. The text is the engine's.
    void failed(const QString &error);

private:
    QCoro::Task<> play();
    QCoro::Task<> skipTo(int target);
    QCoro::Task<> pause();
    void onComplete();
    void fail(const std::exception_ptr &error);
    void finish();
    qint64 charsBefore(int index) const;

    TtsEngine *m_engine;
    ErrorRecorder m_recorder;
    QStringList m_sentences;
    int m_index = 0;
    bool m_active = false;
    bool m_playing = false;
    double m_speed = 1.0;
};

} // namespace zel
