/*
 * Tests the engine as a host program uses it, mostly through a ViewController that loads the
 * fixture library from a temporary program folder. Constructing the controller loads the library
 * and runs its entry, so a test prepares the folder and the project first and checks the outcome
 * right after. Messages from the entry are delivered later and need the event loop. Other tests
 * follow frames, lifecycle changes, plugin registrars and textures, with signal spies set up
 * before the action they count.
 */
#include "engine/engine.h"
#include "engine/engine_view.h"
#include "engine/method_channel.h"
#include "engine/view_controller.h"

#include "../support/stderr_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace engine;

// Each test builds its own engine, but the working directory and the registrar manager belong to
// the whole process. The tests therefore restore the first and measure the second against a
// starting count.
class TestEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void relativePathsFollowTheProgram();
    void entryReceivesArguments();
    void namedEntryPoint();
    void entryRunsOnceTheHostIsReady();
    void loadFailures_data();
    void loadFailures();
    void firstFrameBeforeShowing();
    void framesWhileShown();
    void lifecycleFollowsTheView();
    void registrarsPerName();
    void textures();

private:
    // A program folder holding data/app.so copied from the fixture library.
    QString makeProgramDir(QTemporaryDir &dir);
    // The working directory at start, read once before the first test and restored after each one.
    QString m_startDir;
};

void TestEngine::initTestCase()
{
    m_startDir = QDir::currentPath();
}

// Some tests change into a temporary folder that is removed when they return. Without this the
// next test would start in a directory that no longer exists.
void TestEngine::cleanup()
{
    QDir::setCurrent(m_startDir);
}

// The folder belongs to the caller's QTemporaryDir, which deletes it when it goes out of scope.
// The tests declare it before the controller, so it outlives the controller that loads from it.
QString TestEngine::makeProgramDir(QTemporaryDir &dir)
{
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    const QString target = dir.filePath(QStringLiteral("data/app.so"));
    QFile::copy(QStringLiteral(FIXTURE_APP_PATH), target);
    return dir.path();
}

void TestEngine::relativePathsFollowTheProgram()
{
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    // The paths stay relative in the project, and only resolve makes them absolute. With no
    // programDir set it takes the folder of the running program, whatever the current directory
    // is.
    const EngineProject p = EngineProject::fromDataFolder();
    QCOMPARE(p.appLibraryPath, QStringLiteral("data/app.so"));
    QCOMPARE(p.icuDataPath, QStringLiteral("data/icudtl.dat"));
    QCOMPARE(p.assetFolder, QStringLiteral("data/engine_assets"));
    QCOMPARE(p.resolve(p.appLibraryPath),
             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so")));
}

void TestEngine::entryReceivesArguments()
{
    QTemporaryDir program;
    QTemporaryDir decoy;
    makeProgramDir(program);
    // A working directory with its own data/app.so must not supply the library.
    QDir(decoy.path()).mkpath(QStringLiteral("data"));
    QFile junk(decoy.filePath(QStringLiteral("data/app.so")));
    // The decoy is a file that cannot be loaded, so picking it up by mistake would leave the
    // controller without an engine and fail the check below.
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    QDir::setCurrent(decoy.path());

    EngineProject project = EngineProject::fromDataFolder();
    project.programDir = program.path();
    // The third argument is UTF-8 written as bytes: a two-byte character, U+00FC, and a four-byte
    // one, U+1F600. It shows that arguments beyond ASCII arrive unchanged.
    project.entryArguments = {"first", "two words", "\xC3\xBC\xF0\x9F\x98\x80"};

    ViewController controller(640, 480, project);
    QVERIFY2(controller.engine(), qPrintable(controller.errorString()));
    QVERIFY(controller.view());

    std::optional<Value> received;
    // The entry has already run inside the constructor, but its message still waits for the event
    // loop. A handler set now, before the loop turns, is therefore in time to receive it.
    MethodChannel(controller.engine()->platformMessenger(), QStringLiteral("fixture/entry"))
        .setMethodCallHandler([&](const MethodCall &call, std::unique_ptr<MethodResult> r) {
            if (call.method == QLatin1String("started"))
                received = call.arguments;
            r->success();
        });
    QTRY_VERIFY(received.has_value());
    QCOMPARE(*received, Value(ValueList{Value("first"), Value("two words"),
                                        Value("\xC3\xBC\xF0\x9F\x98\x80")}));
    QVERIFY(controller.view()->rootWidget());
    QCOMPARE(controller.view()->rootWidget()->objectName(), QStringLiteral("fixtureRoot"));
    // The root widget takes the size given to the controller although nothing has been shown yet.
    QCOMPARE(controller.view()->rootWidget()->size(), QSize(640, 480));
}

void TestEngine::namedEntryPoint()
{
    QTemporaryDir program;
    EngineProject project = EngineProject::fromDataFolder();
    project.programDir = makeProgramDir(program);
    // Picks another exported function of the same library. The message "other" is sent by that
    // function alone, so receiving it shows which entry ran.
    project.entryPointName = "other_entry";
    ViewController controller(100, 100, project);
    QVERIFY(controller.engine());
    QString method;
    MethodChannel(controller.engine()->platformMessenger(), QStringLiteral("fixture/entry"))
        .setMethodCallHandler([&](const MethodCall &call, std::unique_ptr<MethodResult>) {
            method = call.method;
        });
    QTRY_COMPARE(method, QStringLiteral("other"));
}

void TestEngine::entryRunsOnceTheHostIsReady()
{
    QTemporaryDir program;
    EngineProject project = EngineProject::fromDataFolder();
    project.programDir = makeProgramDir(program);
    Engine *prepared = nullptr;
    // Starts as true, so the check below also fails if the callback is never called.
    bool ranBefore = true;
    // This callback is the host's chance to prepare. It gets an engine and a view that already
    // exist, at a point where the entry has not run and the view has no root widget.
    ViewController controller(100, 100, project, [&](Engine *engine, EngineView *view) {
        prepared = engine;
        ranBefore = engine->hasRunApplication() || view->rootWidget();
    });
    QVERIFY2(controller.engine(), qPrintable(controller.errorString()));
    QCOMPARE(prepared, controller.engine());
    QVERIFY(!ranBefore);
    // Already run when the constructor returns, without a turn of the event loop.
    QVERIFY(controller.engine()->hasRunApplication());
    QVERIFY(controller.view()->rootWidget());
    QString again;
    // An engine runs its application once. A second attempt returns false and puts the reason in
    // the string.
    QVERIFY(!controller.engine()->runApplication(&again));
    QVERIFY(again.contains(QStringLiteral("already run")));
}

void TestEngine::loadFailures_data()
{
    // The setup word decides what loadFailures puts in the program folder. "missing" leaves it
    // empty, and a word that ends in "_entry" is itself the name of the entry to run.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("missing library") << "missing" << "does not exist";
    QTest::newRow("not a library") << "junk" << "cannot be loaded";
    QTest::newRow("no such entry") << "entry" << "has no entry point no_such_entry";
    QTest::newRow("entry throws") << "throwing_entry"
                                  << "The application's entry failed: no settings to start with";
    QTest::newRow("entry makes no view") << "viewless_entry"
                                         << "The application's entry did not create its view.";
}

void TestEngine::loadFailures()
{
    QFETCH(QString, setup);
    QFETCH(QString, errorPart);
    QTemporaryDir program;
    EngineProject project = EngineProject::fromDataFolder();
    project.programDir = program.path();
    if (setup == QLatin1String("junk")) {
        QDir(program.path()).mkpath(QStringLiteral("data"));
        QFile f(program.filePath(QStringLiteral("data/app.so")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("junk");
    } else if (setup == QLatin1String("entry")) {
        // The library is good here, but the name it is asked for is not exported. The word "entry"
        // has no underscore and so does not fall into the branch below.
        makeProgramDir(program);
        project.entryPointName = "no_such_entry";
    } else if (setup.endsWith(QLatin1String("_entry"))) {
        makeProgramDir(program);
        project.entryPointName = setup.toStdString();
    }
    // Has to start before the controller is built, because the failure is written to stderr during
    // construction.
    StderrCapture err;
    ViewController controller(100, 100, project);
    // After a failure neither half is handed out, even where the library was loaded and its entry
    // began. The reason stays readable through errorString.
    QVERIFY(!controller.engine());
    QVERIFY(!controller.view());
    QVERIFY2(controller.errorString().contains(errorPart), qPrintable(controller.errorString()));
    QVERIFY(err.text().contains(errorPart.toUtf8()));
}

void TestEngine::firstFrameBeforeShowing()
{
    QTemporaryDir program;
    EngineProject project = EngineProject::fromDataFolder();
    project.programDir = makeProgramDir(program);
    ViewController controller(320, 200, project);
    QVERIFY(controller.engine());
    Engine *engine = controller.engine();
    // Both spies and the callback are in place before the redraw, so the very first frame cannot
    // slip past them.
    QSignalSpy first(engine, &Engine::firstFrameRasterized);
    QSignalSpy frames(engine, &Engine::frameRasterized);
    int callbacks = 0;
    engine->setNextFrameCallback([&] { ++callbacks; });

    // A forced redraw must produce a frame while the view is still hidden, which lets a host wait
    // for content before it shows its window.
    controller.forceRedraw();
    QVERIFY(!controller.view()->isVisible());
    QTRY_COMPARE(callbacks, 1);
    QCOMPARE(first.count(), 1);
    // The first argument of the first recorded signal. Frame numbers begin at 1, and the stages
    // must follow one another from vsync through build to raster.
    const auto t = frames.first().first().value<FrameTiming>();
    QCOMPARE(t.frameNumber, 1);
    QVERIFY(t.vsyncStart <= t.buildStart && t.buildStart <= t.buildFinish);
    QVERIFY(t.buildFinish <= t.rasterStart && t.rasterStart <= t.rasterFinish);

    // The second frame shows what happens once only: the frame count goes to 2, while the callback
    // and the first-frame signal stay at 1.
    controller.forceRedraw();
    QTRY_COMPARE(frames.count(), 2);
    QCOMPARE(callbacks, 1); // one-shot
    QCOMPARE(first.count(), 1);
}

void TestEngine::framesWhileShown()
{
    QTemporaryDir program;
    EngineProject project = EngineProject::fromDataFolder();
    project.programDir = makeProgramDir(program);
    ViewController controller(320, 200, project);
    // Declared after the controller and so destroyed before it. As the view's parent, the window
    // deletes the view while the controller still exists.
    QWidget window;
    controller.view()->setParent(&window);
    window.resize(320, 200);
    QSignalSpy frames(controller.engine(), &Engine::frameRasterized);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(frames.count() >= 1);
    // Showing a window may paint more than once, so the test asks for growth from this count and
    // not for an exact number.
    const int before = frames.count();
    controller.view()->update();
    QTRY_VERIFY(frames.count() > before);
    // The two counts can agree only because the spy was connected before the first frame was
    // drawn.
    QCOMPARE(controller.engine()->framesDrawn(), frames.count());
}

void TestEngine::lifecycleFollowsTheView()
{
    QTemporaryDir program;
    EngineProject project = EngineProject::fromDataFolder();
    project.programDir = makeProgramDir(program);
    ViewController controller(100, 100, project);
    Engine *engine = controller.engine();
    // A view that was never shown counts as hidden. Showing and then hiding it makes two changes,
    // and each state is checked without turning the loop, so it has to change at once.
    QCOMPARE(engine->lifecycleState(), AppLifecycleState::Hidden);
    QSignalSpy spy(engine, &Engine::lifecycleStateChanged);
    controller.view()->show();
    QCOMPARE(engine->lifecycleState(), AppLifecycleState::Resumed);
    controller.view()->hide();
    QCOMPARE(engine->lifecycleState(), AppLifecycleState::Hidden);
    QCOMPARE(spy.count(), 2);

    QSignalSpy fonts(engine, &Engine::systemFontsReloaded);
    engine->reloadSystemFonts();
    QCOMPARE(fonts.count(), 1);

    QSignalSpy a11y(engine, &Engine::accessibilityFeaturesChanged);
    engine->setAccessibilityFeatures({true, false});
    // Setting the same features again is no change and must not emit the signal a second time.
    engine->setAccessibilityFeatures({true, false});
    QCOMPARE(a11y.count(), 1);
    QVERIFY(engine->accessibilityFeatures().reduceMotion);
}

void TestEngine::registrarsPerName()
{
    // The manager is shared by the whole process, so the test compares against the count it finds
    // instead of assuming zero.
    const size_t before = PluginRegistrarManager::instance().registrarCount();
    bool pluginGone = false;
    // Its destructor sets the flag, which shows that the registrar owns the plugin and releases it
    // with the engine.
    struct Probe : Plugin
    {
        bool *gone;
        explicit Probe(bool *g) : gone(g) {}
        ~Probe() override { *gone = true; }
    };
    {
        Engine engine{EngineProject::fromDataFolder()};
        EnginePluginRegistrarRef a = engine.registrarForPlugin(QStringLiteral("A"));
        QCOMPARE(engine.registrarForPlugin(QStringLiteral("A")), a);
        EnginePluginRegistrarRef b = engine.registrarForPlugin(QStringLiteral("B"));
        QVERIFY(a != b);
        QCOMPARE(engine.registrarNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

        PluginRegistrar *ra = PluginRegistrarManager::instance().getRegistrar(a);
        QCOMPARE(PluginRegistrarManager::instance().getRegistrar(a), ra);
        QCOMPARE(ra->name(), QStringLiteral("A"));
        QCOMPARE(ra->engine(), &engine);
        ra->addPlugin(std::make_unique<Probe>(&pluginGone));
        // Two names were registered, but a registrar object was fetched only for A, and fetching
        // it twice gave the same one. The count therefore rises by one and not by two.
        QCOMPARE(PluginRegistrarManager::instance().registrarCount(), before + 1);
    }
    // The engine was destroyed at the end of the block, which must take the registrar and its
    // plugin with it.
    QVERIFY(pluginGone);
    QCOMPARE(PluginRegistrarManager::instance().registrarCount(), before);
}

void TestEngine::textures()
{
    TextureRegistrar textures;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const int64_t id = textures.registerTexture([&] { return image; });
    const int64_t other = textures.registerTexture([] { return QImage(); });
    // Zero is not handed out as an identifier, and two registered textures get different ones.
    QVERIFY(id != 0 && other != id);
    QSignalSpy available(&textures, &TextureRegistrar::frameAvailable);
    QVERIFY(textures.markFrameAvailable(id));
    QCOMPARE(available.count(), 1);
    QCOMPARE(textures.frame(id).pixelColor(0, 0), QColor(Qt::red));
    // Once unregistered, the identifier can no longer be marked, and asking for its frame gives a
    // null image.
    textures.unregisterTexture(id);
    QVERIFY(!textures.markFrameAvailable(id));
    QVERIFY(textures.frame(id).isNull());
    QVERIFY(textures.registerTexture({}) > other); // identifiers are never reused
}

// These tests create widgets and need a QApplication, which QTEST_MAIN makes when the program is
// built with Qt Widgets.
QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
