#pragma once

// The platform side of the text-to-speech channel for tests.

#include "core/app_binding.h"
#include "core/speech/tts_engine.h"
#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"

#include <QTest>

namespace zeltest {

using namespace zel;

// The platform side of "zelvaro/text_to_speech": records each call, answers
// success unless told to fail a method, and sends state events on demand.
class FakeTts
{
public:
    FakeTts()
    {
        AppBinding::setMessenger(bus.clientSide());
        engine::MethodChannel(bus.platformSide(), QString::fromLatin1(TtsEngine::kChannel))
            .setMethodCallHandler(
                [this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> r) {
                    calls << call.method;
                    if (call.method == QLatin1String("speak"))
                        spoken << call.arguments.find("text")->toQString();
                    if (call.method == QLatin1String("setRate"))
                        rates << *call.arguments.find("rate")->get<double>();
                    if (failing.contains(call.method))
                        r->error(QStringLiteral("unavailable"));
                    else
                        r->success(engine::Value(true));
                });
        engine::EventChannel(bus.platformSide(), QString::fromLatin1(TtsEngine::kEvents))
            .setStreamHandler({[this](const engine::Value &, std::unique_ptr<engine::EventSink> s)
                                   -> std::optional<engine::StreamError> {
                                   sink = std::move(s);
                                   return std::nullopt;
                               },
                               [](const engine::Value &) -> std::optional<engine::StreamError> {
                                   return std::nullopt;
                               }});
    }
    ~FakeTts()
    {
        // Replies still on their way are delivered before the bus goes.
        settle();
        AppBinding::setMessenger(nullptr);
    }

    void state(const char *name)
    {
        QVERIFY(QTest::qWaitFor([this] { return sink != nullptr; }, 5000));
        sink->success(
            engine::Value(engine::ValueMap{{engine::Value("state"), engine::Value(name)}}));
    }
    // The utterance being spoken ends.
    void finishUtterance()
    {
        state("speaking");
        state("ready");
    }
    // Lets queued messages travel both ways.
    static void settle() { QTest::qWait(30); }

    engine::ChannelBus bus;
    std::unique_ptr<engine::EventSink> sink;
    QStringList calls;
    QStringList spoken;
    QList<double> rates;
    QStringList failing;
};

} // namespace zeltest
