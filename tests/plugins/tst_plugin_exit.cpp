// A plug-in may outlive the program's static objects: when the display goes
// away, Qt ends the program with exit() and the engine's plug-ins are freed by
// the exit handlers, after function-local statics constructed later than their
// holder. Under AddressSanitizer a plug-in that touches such a static in its
// destructor ends this program with a heap-use-after-free at exit.
#include "deep_links/deep_links_plugin.h"

#include <QTest>

#include <memory>

namespace {
// Constructed before any plug-in, so destroyed after every static a plug-in
// makes on first use, as the engine's registry is at exit.
std::unique_ptr<zel_plugins::DeepLinksPlugin> heldUntilExit;
} // namespace

class TstPluginExit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deepLinksPluginFreedAfterStatics()
    {
        heldUntilExit = std::make_unique<zel_plugins::DeepLinksPlugin>();
        // The plug-in is live: a delivered link reaches it (no listener, so
        // nothing is sent) without touching freed memory.
        zel_plugins::DeepLinksPlugin::deliverLink(QStringLiteral("https://example.test/x"));
        QVERIFY(heldUntilExit);
    }
};

QTEST_GUILESS_MAIN(TstPluginExit)
#include "tst_plugin_exit.moc"
