#pragma once

#include <QPointer>
#include <QWidget>

namespace zel {

class UpdateGateController;

// Wraps every page: the first gate shown starts its controller. With the only
// mode there is ("none") it shows the page unchanged.
class UpdateGate : public QWidget
{
    Q_OBJECT
public:
    // With the process-wide controller.
    explicit UpdateGate(QWidget *page, QWidget *parent = nullptr);
    UpdateGate(UpdateGateController &controller, QWidget *page, QWidget *parent = nullptr);
    QWidget *page() const { return m_page; }

private:
    void sync();

    QWidget *m_page;
    QPointer<UpdateGateController> m_controller;
};

} // namespace zel
