/*
 * Checks what RegisterAllPlugins does to a real engine: the order of the registrations, the
 * replies on the zelvaro_sdk channel, the separation of two engines in one process, and the moment
 * the heavy libraries are mapped. A test builds its own engine from the data folder and registers
 * the plug-ins before calling a channel. Calls go through callOn, which turns the asynchronous
 * reply into a return value. The registrar count and the mapped libraries belong to the whole
 * process, so those tests compare the state before and after their own steps.
 */
#include "plugin_registrant.h"

#include "engine/engine.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"

#include "../support/mapped_library.h"

#include <QTest>

#include <sys/utsname.h>

using namespace engine;

namespace {

// Records the order in which names are asked for, then hands out the engine's registrars.
class RecordingRegistry : public PluginRegistry
{
public:
    explicit RecordingRegistry(Engine *engine)
        : m_engine(engine)
    {}
    // RegisterAllPlugins asks here for a registrar per plug-in. Forwarding to the engine makes the
    // registrations real, so order() can also inspect the engine afterwards.
    EnginePluginRegistrarRef registrarForPlugin(const QString &name) override
    {
        // Repeated requests are kept, so a plug-in registered twice would make the list differ
        // from the expected one.
        names << name;
        return m_engine->registrarForPlugin(name);
    }
    QStringList names;

private:
    // Not owned: the engine must outlive this registry, which order() ensures by declaring the
    // engine first.
    Engine *m_engine;
};

// Sends one call from the client side and runs the event loop until the reply arrives, for at most
// 3000 ms. Without a reply it returns a failure with the text "timeout", so the caller gets a
// value in either case.
MethodReply callOn(Engine &engine, const QString &channel, const QString &method,
                   const Value &args = Value())
{
    std::optional<MethodReply> reply;
    MethodChannel(engine.clientMessenger(), channel)
        .invokeMethod(method, args, [&](const MethodReply &r) { reply = r; });
    if (!QTest::qWaitFor([&] { return reply.has_value(); }, 3000))
        return MethodReply::failure(QStringLiteral("timeout"));
    return *reply;
}

} // namespace

// Lets the kind travel through QVariant as a test data column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(engine::MethodReply::Kind)

class TestPluginRegistration : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void order();
    void platformVersion();
    void otherMethodNames_data();
    void otherMethodNames();
    void secondEngine();
    void heavyModulesOpenOnFirstCall_data();
    void heavyModulesOpenOnFirstCall();
};

void TestPluginRegistration::order()
{
    Engine engine{EngineProject::fromDataFolder()};
    RecordingRegistry registry(&engine);
    RegisterAllPlugins(&registry);
    const QStringList expected = {
        "DeepLinksPlugin",    "ConnectivityPlugin", "FileSelectorPlugin",  "RemoteConfigCorePlugin",
        "RemoteConfigPlugin", "TextToSpeechPlugin", "MediaStackPlugin",    "MeetingRoomsPlugin",
        "PermissionsPlugin",  "PrintingPlugin",     "SharingPlugin",       "ZelvaroSdkPluginCApi",
        "SpeechToTextPlugin", "UrlLauncherPlugin",  "WindowToFrontPlugin",
    };
    QCOMPARE(registry.names, expected);
    QCOMPARE(registry.names.indexOf("ZelvaroSdkPluginCApi"), 11); // twelfth
    // The engine's own list must match too, which shows that the requests reached it under the
    // same names and in the same order.
    QCOMPARE(engine.registrarNames(), expected);
    // The two remote-configuration plug-ins hold channels even though nothing calls them.
    QVERIFY(engine.platformMessenger()->hasHandler(QStringLiteral("zelvaro/remote_config_core")));
    QVERIFY(engine.platformMessenger()->hasHandler(QStringLiteral("zelvaro/remote_config")));
}

void TestPluginRegistration::platformVersion()
{
    Engine engine{EngineProject::fromDataFolder()};
    RegisterAllPlugins(&engine);
    utsname name{};
    QCOMPARE(uname(&name), 0);
    // Built from the running kernel, so the test holds on any machine: sysname "Linux" and release
    // "6.1.0" give "Linux 6.1.0".
    const QString expected =
        QString::fromLatin1(name.sysname) + QLatin1Char(' ') + QString::fromLatin1(name.release);
    // A null value, an integer and a map must all give the same answer: the method ignores its
    // arguments.
    for (const Value &args :
         {Value(), Value(int32_t(5)), Value(ValueMap{{Value("x"), Value("y")}})}) {
        const MethodReply reply = callOn(engine, "zelvaro_sdk", "getPlatformVersion", args);
        QCOMPARE(reply.kind, MethodReply::Kind::Success);
        QCOMPARE(reply.value.toQString(), expected);
    }
}

// The rows would expose a comparison that ignores case, looks only at a prefix or trims blanks;
// the name has to match exactly.
void TestPluginRegistration::otherMethodNames_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("lower case") << "getplatformversion";
    QTest::newRow("upper first") << "GetPlatformVersion";
    QTest::newRow("longer") << "getPlatformVersion1";
    QTest::newRow("shorter") << "getPlatformVersio";
    QTest::newRow("trailing blank") << "getPlatformVersion ";
    QTest::newRow("empty") << "";
}

void TestPluginRegistration::otherMethodNames()
{
    QFETCH(QString, method);
    Engine engine{EngineProject::fromDataFolder()};
    RegisterAllPlugins(&engine);
    QCOMPARE(callOn(engine, "zelvaro_sdk", method).kind, MethodReply::Kind::NotImplemented);
}

void TestPluginRegistration::secondEngine()
{
    const size_t before = PluginRegistrarManager::instance().registrarCount();
    // Held by pointer so that it can be destroyed in mid-test while the second engine lives on.
    auto first = std::make_unique<Engine>(EngineProject::fromDataFolder());
    Engine second{EngineProject::fromDataFolder()};
    RegisterAllPlugins(first.get());
    RegisterAllPlugins(&second);
    // Each engine gets one registrar per plug-in, so two engines add 2 x 15 = 30, and 15 remain
    // once the first is gone. Both numbers change when a plug-in is added to the list in order().
    QCOMPARE(PluginRegistrarManager::instance().registrarCount(), before + 30);
    QCOMPARE(callOn(*first, "zelvaro_sdk", "getPlatformVersion").kind, MethodReply::Kind::Success);
    QCOMPARE(callOn(second, "zelvaro_sdk", "getPlatformVersion").kind, MethodReply::Kind::Success);
    first.reset();
    QCOMPARE(PluginRegistrarManager::instance().registrarCount(), before + 15);
    // The survivor's handler is its own and still answers.
    QCOMPARE(callOn(second, "zelvaro_sdk", "getPlatformVersion").kind, MethodReply::Kind::Success);
}

void TestPluginRegistration::heavyModulesOpenOnFirstCall_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("method");
    QTest::addColumn<MethodReply::Kind>("kind");
    QTest::addColumn<QStringList>("libraries");
    // Event streams listened to before the first call: listening is not using.
    QTest::addColumn<QStringList>("streams");
    QTest::newRow("speech") << "zelvaro/text_to_speech"
                            << "isAvailable" << MethodReply::Kind::Success
                            << QStringList{"text_to_speech_impl", "Qt6TextToSpeech"}
                            << QStringList{"zelvaro/text_to_speech/events"};
    // Without a document: refused, but only by the implementation.
    QTest::newRow("printing") << "zelvaro/printing"
                              << "printPdf" << MethodReply::Kind::Error
                              << QStringList{"printing_impl", "Qt6PrintSupport", "Qt6Pdf"}
                              << QStringList{};
    // A session that does not exist: refused, but only by the implementation.
    QTest::newRow("media stack") << "zelvaro/media_stack"
                                 << "call.state" << MethodReply::Kind::Error
                                 << QStringList{"media_stack_impl", "Qt6Multimedia"}
                                 << QStringList{"zelvaro/media_stack/call",
                                                "zelvaro/media_stack/desktop_capturer"};
}

// Registering every plug-in maps none of the heavy modules; the first call on
// the channel opens them and is answered by the implementation.
void TestPluginRegistration::heavyModulesOpenOnFirstCall()
{
    QFETCH(QString, channel);
    QFETCH(QString, method);
    QFETCH(MethodReply::Kind, kind);
    QFETCH(QStringList, libraries);
    QFETCH(QStringList, streams);
    Engine engine{EngineProject::fromDataFolder()};
    RegisterAllPlugins(&engine);
    // Keeps the listeners alive across the call. They are declared after the engine and so are
    // destroyed before it.
    std::vector<std::unique_ptr<EventStreamListener>> listeners;
    int listening = 0;
    for (const QString &stream : streams) {
        listeners.push_back(
            std::make_unique<EventStreamListener>(engine.clientMessenger(), stream));
        listeners.back()->listen(
            {[](const Value &) {}, [](const QString &, const QString &) {}, {}}, Value(),
            [&listening](const MethodReply &r) {
                listening += r.kind == MethodReply::Kind::Success ? 1 : 0;
            });
    }
    // Waits until every stream has accepted its listener; otherwise the libraries could be checked
    // before listening had any effect. With no streams, 0 equals 0 and the test goes on at once.
    QTRY_COMPARE(listening, int(streams.size()));
    // A library stays visible to later rows once mapped, so this check relies on the rows naming
    // different libraries.
    for (const QString &library : libraries)
        QVERIFY2(!zeltest::libraryMapped(library),
                 qPrintable(library + " is mapped before the first call"));
    const MethodReply reply = callOn(engine, channel, method);
    QCOMPARE(reply.kind, kind);
    for (const QString &library : libraries)
        QVERIFY2(zeltest::libraryMapped(library),
                 qPrintable(library + " is not mapped after the first call"));
}

// A QCoreApplication is enough here: it provides the event loop that the waits run, without
// needing a display.
QTEST_GUILESS_MAIN(TestPluginRegistration)
#include "tst_plugin_registration.moc"
