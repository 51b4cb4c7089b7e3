// Renders every gallery page in light and dark to <folder>/<page>_<light|dark>.png,
// in English or in the locale named by the optional second argument.

#include "gallery_pages.h"
#include "zel_l10n.h"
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
    if (args.size() != 2 && args.size() != 3) {
        err << "usage: gallery <output folder> [locale tag]\n";
        return 2;
    }
    if (args.size() == 3) {
        // The pages read the language in force; the direction follows it as in the client.
        const auto locale = zel::ZelL10n::fromTag(args.at(2));
        if (!locale) {
            err << "unknown locale " << args.at(2) << "\n";
            return 2;
        }
        zel::ZelL10n::applyLocale(*locale);
        QGuiApplication::setLayoutDirection(zel::ZelL10n::layoutDirection(*locale));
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
