#include "engine_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    engine::EngineProject project = engine::EngineProject::fromDataFolder(QStringLiteral("data"));
    for (int i = 1; i < argc; ++i)
        project.entryArguments.emplace_back(argv[i]);

    auto window = std::make_unique<EngineWindow>(project);
    if (!window->open(QStringLiteral("zelvaro"), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    QObject::connect(window.get(), &QObject::destroyed, &app, &QApplication::quit);
    window->setAttribute(Qt::WA_QuitOnClose);
    const int code = app.exec();
    window.reset();
    return code;
}
