#include "engine_window.h"
#include "platform/platform.h"

#include "engine/engine_application.h"

int main(int argc, char *argv[])
{
    platform::SetUpConsole();
    int code = 0;
    {
        // Released only after the window and its engine are gone: both may
        // still use COM while they are torn down.
        platform::ComApartment com;
        // Its event delivery catches what escapes the client's handlers, so
        // that no error ends the program from the event loop.
        engine::EngineApplication app(argc, argv);
        // The loop runs as long as the main window: other top-level windows of
        // the client neither keep it running nor end it.
        QApplication::setQuitOnLastWindowClosed(false);

        // Paths are resolved against the program's own folder, never the
        // working directory.
        engine::EngineProject project =
            engine::EngineProject::fromDataFolder(QStringLiteral("data"));
        project.entryArguments = platform::CommandLineArgsUtf8();

        auto window = std::make_unique<EngineWindow>(project);
        if (!window->open(QStringLiteral("zelvaro"), QPoint(10, 10), QSize(1280, 720)))
            return 1;
        window->setQuitOnClose(true);
        code = QApplication::exec();
        window.reset();
    }
    return code;
}
