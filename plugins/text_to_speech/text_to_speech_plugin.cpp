/*
 * Drives a QTextToSpeech engine from method calls and streams its state changes as events. The
 * calls reach the engine through speech(), which tries to create it once; without an engine,
 * getLanguages answers an empty list and the other engine calls fail with "unavailable". Events go
 * to whatever sink the host has at that moment and are dropped when there is none.
 */
#include "text_to_speech_plugin.h"

#include "plugins/plugin_export.h"

#include <QLocale>

namespace zel_plugins {

TextToSpeechPlugin::~TextToSpeechPlugin()
{
    // The engine has no parent, so it is deleted here. That also ends the connection whose handler
    // uses this object.
    delete m_speech.data();
}

QTextToSpeech *TextToSpeechPlugin::speech()
{
    if (!m_triedEngine) {
        // Set before the attempt, so a failure is remembered and later calls return null without
        // trying again.
        m_triedEngine = true;
        if (!QTextToSpeech::availableEngines().isEmpty()) {
            auto *tts = new QTextToSpeech;
            // An engine that starts out in the error state is discarded and counts as no engine.
            if (tts->state() == QTextToSpeech::Error) {
                delete tts;
            } else {
                m_speech = tts;
                QObject::connect(
                    tts, &QTextToSpeech::stateChanged, tts, [this](QTextToSpeech::State s) {
                        if (engine::EventSink *sink = m_host->eventSink())
                            sink->success(engine::Value(engine::ValueMap{
                                {engine::Value("state"), engine::Value(stateName(s))}}));
                    });
            }
        }
    }
    return m_speech;
}

QString TextToSpeechPlugin::stateName(QTextToSpeech::State state)
{
    switch (state) {
    case QTextToSpeech::Speaking:
        return QStringLiteral("speaking");
    case QTextToSpeech::Paused:
        return QStringLiteral("paused");
    case QTextToSpeech::Error:
        return QStringLiteral("error");
    // Covers Ready and any state without a name of its own above.
    default:
        return QStringLiteral("ready");
    }
}

void TextToSpeechPlugin::handle(const engine::MethodCall &call,
                                std::unique_ptr<engine::MethodResult> result)
{
    const QString &m = call.method;
    if (m == QLatin1String("isAvailable")) {
        result->success(engine::Value(speech() != nullptr));
        return;
    }
    // Checked first so that an unknown method never creates the engine. A method added here needs
    // its own branch below, or it falls into the last one and is treated as a volume change.
    if (m == QLatin1String("speak") || m == QLatin1String("stop") || m == QLatin1String("pause") ||
        m == QLatin1String("resume") || m == QLatin1String("setLanguage") ||
        m == QLatin1String("setRate") || m == QLatin1String("setVolume") ||
        m == QLatin1String("getLanguages")) {
        QTextToSpeech *tts = speech();
        if (!tts) {
            if (m == QLatin1String("getLanguages"))
                result->success(engine::Value(engine::ValueList{}));
            else
                result->error(QStringLiteral("unavailable"),
                              QStringLiteral("No speech engine is available on this system"));
            return;
        }
        if (m == QLatin1String("speak")) {
            const QString text = stringArg(call.arguments, "text");
            if (text.isEmpty()) {
                result->error(QStringLiteral("argument_error"), QStringLiteral("Nothing to read"));
                return;
            }
            // Speech runs on after the answer: true means the text was handed over, and the state
            // events tell when reading ends.
            tts->say(text);
            result->success(engine::Value(true));
        } else if (m == QLatin1String("stop")) {
            tts->stop();
            result->success();
        } else if (m == QLatin1String("pause")) {
            tts->pause();
            result->success();
        } else if (m == QLatin1String("resume")) {
            tts->resume();
            result->success();
        } else if (m == QLatin1String("setLanguage")) {
            const QLocale wanted(stringArg(call.arguments, "language"));
            // The locale must equal one the engine lists; otherwise the current language stays and
            // the answer is false.
            const bool known = tts->availableLocales().contains(wanted);
            if (known)
                tts->setLocale(wanted);
            result->success(engine::Value(known));
        } else if (m == QLatin1String("getLanguages")) {
            engine::ValueList list;
            for (const QLocale &l : tts->availableLocales())
                list.emplace_back(l.bcp47Name());
            result->success(engine::Value(std::move(list)));
        } else {
            const char *key = m == QLatin1String("setRate") ? "rate" : "volume";
            const engine::Value *v = call.arguments.find(key);
            const double *d = v ? v->get<double>() : nullptr;
            // Without a usable number the setting stays as it was and the answer is false, not an
            // error.
            if (!d) {
                result->success(engine::Value(false));
                return;
            }
            // Values out of range are clamped: a rate of 2.0 becomes 1.0 and a volume of -0.5
            // becomes 0.0.
            if (m == QLatin1String("setRate"))
                tts->setRate(qBound(-1.0, *d, 1.0));
            else
                tts->setVolume(qBound(0.0, *d, 1.0));
            result->success(engine::Value(true));
        }
        return;
    }
    result->notImplemented();
}

} // namespace zel_plugins

// Looked up by this name by the thin plug-in, hence the C linkage.
extern "C" ZEL_PLUGIN_API zel_plugins::ChannelPlugin *
ZelTextToSpeechCreate(zel_plugins::LazyChannelPlugin *host)
{
    return new zel_plugins::TextToSpeechPlugin(host);
}
