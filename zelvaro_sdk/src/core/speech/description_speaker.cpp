/*
 * Turns a description into plain sentences and has one TtsEngine speak them one at a time. Reading
 * is driven by callbacks: play speaks the sentence at m_index, and the engine's completion moves
 * the index on and calls play again until finish. m_active says that a session exists, m_playing
 * that completions may advance it. The speaker can be destroyed while an engine call is awaited,
 * so resumed code checks a QPointer before it touches a member.
 */
#include "core/speech/description_speaker.h"

#include "api/api_failure.h"
#include "core/analytics/zel_analytics.h"
#include "core/speech/tts_engine.h"
#include "core/text/description_html.h"
#include "core/text/html_text.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zel {

DescriptionSpeaker::DescriptionSpeaker(QObject *parent, ErrorRecorder recorder)
    : QObject(parent)
    , m_engine(new TtsEngine(this))
    , m_recorder(std::move(recorder))
{
    if (!m_recorder) {
        m_recorder = [](const std::exception_ptr &error, const ZelEventParameters &context) {
            ZelAnalytics::instance().recordError(error, context);
        };
    }
    m_engine->onComplete([this] { onComplete(); });
    m_engine->onError([this](const QString &error) {
        fail(std::make_exception_ptr(std::runtime_error(error.toStdString())));
    });
}

DescriptionSpeaker::~DescriptionSpeaker()
{
    if (m_active)
        m_engine->stopUnawaited();
}

QString DescriptionSpeaker::toPlainText(const QString &description)
{
    static const QRegularExpression blockTag(
        QStringLiteral("(<(?:br|/?(?:h[1-6]|li|p|div|pre|blockquote|tr|td|th|hr))\\b[^>]*>)"));
    QString html = descriptionBbCodeToHtml(description);
    // Spaces around block tags keep the words of neighbouring blocks apart once the tags are gone:
    // "<li>One</li><li>Two</li>" becomes "One Two". simplified() then removes the surplus spaces.
    html.replace(blockTag, QStringLiteral(" \\1 "));
    return htmlTextContent(html).simplified();
}

QStringList DescriptionSpeaker::splitSentences(const QString &plain)
{
    // A sentence is a run of other characters plus the end marks after it: "Hi! Really?.. Yes"
    // gives "Hi!", "Really?.." and "Yes". A dot inside a number cuts too, and text made only of
    // end marks gives no sentence.
    static const QRegularExpression sentence(QStringLiteral("[^.!?…]+[.!?…]*"));
    QStringList out;
    auto it = sentence.globalMatch(plain);
    while (it.hasNext()) {
        const QString s = it.next().captured(0).trimmed();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

qint64 DescriptionSpeaker::durationMs(qint64 characters, double speed)
{
    if (speed <= 0)
        return 0;
    // 140 characters take 10000 ms at speed 1 and 5000 ms at speed 2.
    return qint64(std::llround(double(characters) * 1000.0 / (speed * 14.0)));
}

double DescriptionSpeaker::rateFor(double speed)
{
    // Speed 1 gives 0.5, which TtsEngine::pluginRate turns into 0; speed 3 gives 1.5 and is held
    // at 1.0.
    return std::clamp(speed * 0.5, 0.1, 1.0);
}

// Counts whole sentences only, so position and progress move in steps. With sentences of 10 and 30
// characters, progress is 0.25 while the second is read.
qint64 DescriptionSpeaker::charsBefore(int index) const
{
    qint64 n = 0;
    for (int i = 0; i < index && i < m_sentences.size(); ++i)
        n += m_sentences.at(i).size();
    return n;
}

qint64 DescriptionSpeaker::totalMs() const
{
    return durationMs(charsBefore(int(m_sentences.size())), m_speed);
}

qint64 DescriptionSpeaker::positionMs() const
{
    return durationMs(charsBefore(m_index), m_speed);
}

double DescriptionSpeaker::progress() const
{
    const qint64 total = charsBefore(int(m_sentences.size()));
    return total == 0 ? 0.0 : double(charsBefore(m_index)) / double(total);
}

QCoro::Task<> DescriptionSpeaker::start(QString description)
{
    const QStringList sentences = splitSentences(toPlainText(description));
    if (sentences.isEmpty())
        co_return;
    const QPointer<DescriptionSpeaker> self(this);
    try {
        // The old utterance is stopped before the sentences are replaced, so its completion cannot
        // advance the index of the new session.
        co_await m_engine->stop();
        if (!self)
            co_return;
        m_sentences = sentences;
        m_index = 0;
        m_active = true;
        co_await m_engine->setRate(rateFor(m_speed));
    } catch (...) {
        if (self)
            fail(std::current_exception());
        co_return;
    }
    if (self)
        co_await play();
}

QCoro::Task<> DescriptionSpeaker::play()
{
    if (!m_active || m_index >= m_sentences.size())
        co_return;
    m_playing = true;
    Q_EMIT changed();
    const QPointer<DescriptionSpeaker> self(this);
    try {
        co_await m_engine->speak(m_sentences.at(m_index));
    } catch (...) {
        if (self)
            fail(std::current_exception());
    }
}

void DescriptionSpeaker::onComplete()
{
    // A completion that arrives after a pause or the end of the session must not start the next
    // sentence.
    if (!m_active || !m_playing)
        return;
    if (m_index + 1 < m_sentences.size()) {
        ++m_index;
        detached(play(), QStringLiteral("read aloud"));
    } else {
        finish();
    }
}

void DescriptionSpeaker::finish()
{
    m_active = false;
    m_playing = false;
    m_index = 0;
    Q_EMIT changed();
}

void DescriptionSpeaker::fail(const std::exception_ptr &error)
{
    // Recorded before finish(), which sets m_index back to 0 and would lose the sentence that
    // failed. The failed signal comes last, so its listeners already see an ended session.
    if (m_recorder)
        m_recorder(error, {{QStringLiteral("sentence_index"), ZelEventValue(qint64(m_index))}});
    const QString text = errorText(error);
    slog().warning(QStringLiteral("read aloud unavailable: ") + text);
    finish();
    Q_EMIT failed(text);
}

void DescriptionSpeaker::stop()
{
    if (!m_active)
        return;
    finish();
    m_engine->stopUnawaited();
}

QCoro::Task<> DescriptionSpeaker::pause()
{
    // m_index stays where it is, so resuming reads the interrupted sentence again from its start.
    m_playing = false;
    Q_EMIT changed();
    const QPointer<DescriptionSpeaker> self(this);
    try {
        co_await m_engine->stop();
    } catch (...) {
        if (self)
            fail(std::current_exception());
    }
}

void DescriptionSpeaker::toggle()
{
    if (!m_active)
        return;
    if (m_playing)
        detached(pause(), QStringLiteral("read aloud"));
    else
        detached(play(), QStringLiteral("read aloud"));
}

QCoro::Task<> DescriptionSpeaker::skipTo(int target)
{
    m_index = target;
    const QPointer<DescriptionSpeaker> self(this);
    try {
        co_await m_engine->stop();
    } catch (...) {
        if (self)
            fail(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    // m_playing is read after the stop, so a pause made meanwhile is respected. While paused, only
    // the index moves and reading waits for toggle.
    if (m_playing)
        co_await play();
    else
        Q_EMIT changed();
}

void DescriptionSpeaker::skip(int sentences)
{
    if (!m_active)
        return;
    // At index 1 of 4 sentences, skipping by -2 gives -1 and is ignored, while skipping by 3 gives
    // 4 and ends the session.
    const int target = m_index + sentences;
    if (target < 0)
        return;
    if (target >= m_sentences.size()) {
        stop();
        return;
    }
    detached(skipTo(target), QStringLiteral("read aloud"));
}

QCoro::Task<> DescriptionSpeaker::setSpeed(double speed)
{
    m_speed = speed;
    const QPointer<DescriptionSpeaker> self(this);
    try {
        co_await m_engine->setRate(rateFor(speed));
    } catch (...) {
        if (self)
            fail(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    Q_EMIT changed();
    // The current sentence is stopped and spoken again from its start, so that it is read whole at
    // the new rate.
    if (m_active && m_playing) {
        try {
            co_await m_engine->stop();
        } catch (...) {
            if (self)
                fail(std::current_exception());
            co_return;
        }
        if (self)
            co_await play();
    }
}

} // namespace zel
