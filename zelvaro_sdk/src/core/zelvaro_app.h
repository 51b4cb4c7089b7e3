#pragma once

#include "core/global_provider.h"

#include <QWidget>

#include <functional>

namespace zel {

// The outermost view: the scope of the global state container around the root
// router view.
class ZelvaroApp : public QWidget
{
    Q_OBJECT
public:
    explicit ZelvaroApp(QWidget *parent = nullptr);

    // What fills the page slot: the root router view. The application entry
    // installs it; without one the slot stays an empty page.
    using RootViewFactory = std::function<QWidget *(QWidget *parent)>;
    static void setRootViewFactory(RootViewFactory factory);
    // The call's mini window, stacked once above the page slot. The
    // application entry installs it; without one no mini window is stacked.
    using MiniWindowFactory = std::function<QWidget *(QWidget *parent)>;
    static void setMiniWindowFactory(MiniWindowFactory factory);

    // The scope does not own the container; it outlives any rebuild of the view.
    GlobalProvider &container() const { return *m_container; }

private:
    GlobalProvider *m_container;
};

} // namespace zel
