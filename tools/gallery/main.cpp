// Renders every gallery page in light and dark to <folder>/<page>_<light|dark>.png.

#include "gallery_pages.h"
#include "zel_media_query.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: gallery <output folder>\n";
        return 2;
    }
    // Pulses and shimmers stand still, so the pictures are the same on every run.
    zel::ZelPlatformSettings::instance().setDisableAnimations(true);
    QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral("."))) {
        err << "cannot create " << args.at(1) << "\n";
        return 1;
    }
    int written = 0;
    for (const QString &page : zel::gallery::pageNames()) {
        for (auto brightness : {zel::ZelBrightness::light, zel::ZelBrightness::dark}) {
            const QString file = out.filePath(page + (brightness == zel::ZelBrightness::dark
                                                          ? QStringLiteral("_dark.png")
                                                          : QStringLiteral("_light.png")));
            if (!zel::gallery::renderPage(page, brightness).save(file)) {
                err << "cannot write " << file << "\n";
                return 1;
            }
            ++written;
        }
    }
    QTextStream(stdout) << written << " pages written to " << out.absolutePath() << "\n";
    return 0;
}
