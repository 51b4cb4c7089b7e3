#pragma once

#include <QWidget>

class QShortcut;

namespace zel {

// Opens the search screen on Ctrl+K (without Alt or Shift) while the child is shown.
class SearchShortcut : public QWidget
{
    Q_OBJECT
public:
    explicit SearchShortcut(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};

} // namespace zel
