#pragma once

#include "core/global_provider.h"

#include <QWidget>

namespace zel {

// The outermost view: the scope of the global state container around the root
// router view.
class ZelvaroApp : public QWidget
{
    Q_OBJECT
public:
    explicit ZelvaroApp(QWidget *parent = nullptr);

    // The scope does not own the container; it outlives any rebuild of the view.
    GlobalProvider &container() const { return *m_container; }

private:
    GlobalProvider *m_container;
};

} // namespace zel
