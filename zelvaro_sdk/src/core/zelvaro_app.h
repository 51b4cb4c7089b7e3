#pragma once

#include <QWidget>

namespace zel {

// The outermost view: the scope of the global state container around the root
// router view.
class ZelvaroApp : public QWidget
{
    Q_OBJECT
public:
    explicit ZelvaroApp(QWidget *parent = nullptr);
};

} // namespace zel
