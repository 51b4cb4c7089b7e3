/*
 * Builds the outermost widget from two factories held in static storage, one for the page in the
 * layout and one for a window above it. The constructor reads both, so they must be installed
 * before the widget is created; a later change reaches only widgets built afterwards.
 */
#include "core/zelvaro_app.h"

#include <QVBoxLayout>

namespace zel {

namespace {
ZelvaroApp::RootViewFactory &rootViewFactory()
{
    static ZelvaroApp::RootViewFactory factory;
    return factory;
}

ZelvaroApp::MiniWindowFactory &miniWindowFactory()
{
    static ZelvaroApp::MiniWindowFactory factory;
    return factory;
}
} // namespace

void ZelvaroApp::setRootViewFactory(RootViewFactory factory)
{
    rootViewFactory() = std::move(factory);
}

void ZelvaroApp::setMiniWindowFactory(MiniWindowFactory factory)
{
    miniWindowFactory() = std::move(factory);
}

ZelvaroApp::ZelvaroApp(QWidget *parent)
    : QWidget(parent)
    , m_container(&GlobalProvider::instance())
{
    setObjectName(QStringLiteral("ZelvaroApp"));
    // The root router view takes the page slot; the mini meeting window floats above.
    QWidget *page = rootViewFactory() ? rootViewFactory()(this) : new QWidget(this);
    // Replaces any object name the factory gave its view.
    page->setObjectName(QStringLiteral("RootPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    if (miniWindowFactory()) {
        // Left out of the layout, which therefore never resizes it; raise() puts it above its
        // siblings.
        QWidget *mini = miniWindowFactory()(this);
        mini->raise();
    }
}

} // namespace zel
