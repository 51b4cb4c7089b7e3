#pragma once

#include "screens/meeting/devices/call_device.h"
#include "widgets/zel_widget.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;

namespace zel {

class CallDeviceDropField;
class CallDeviceMenu;

// One kind's label and drop-down field: the selected device (or "System
// default"), a spinner while a switch runs, an arrow when it can open. The
// pop-up under it lists the kind's devices and runs the action with the one
// chosen. Stateless: the picker builds a new one when its controller changes.
class CallDeviceField : public ZelWidget
{
    Q_OBJECT
public:
    using Chosen = std::function<void(const CallDevice &device)>;

    CallDeviceField(CallDeviceKind kind, QList<CallDevice> devices,
                    std::optional<CallDevice> selected, bool enabled, bool busy, Chosen onChosen,
                    QWidget *parent = nullptr);

    CallDeviceKind kind() const { return m_kind; }
    const QList<CallDevice> &devices() const { return m_devices; }
    const std::optional<CallDevice> &selectedDevice() const { return m_selected; }
    bool isFieldEnabled() const { return m_enabled; }
    bool isBusy() const { return m_busy; }
    // What the field shows: the selected device's label or "System default".
    QString shownText() const;
    // The trailing mark: "spinner", "arrow" or "".
    QString trailing() const;
    QWidget *dropField() const;
    // The open pop-up, if any.
    CallDeviceMenu *menu() const { return m_menu; }
    // Opens the pop-up when the field is enabled; false otherwise.
    bool openMenu();

    static constexpr int kFieldHeight = 44;
    static constexpr int kMenuMinWidth = 240;

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    friend class CallDeviceDropField;
    QString iconName() const;

    CallDeviceKind m_kind;
    QList<CallDevice> m_devices;
    std::optional<CallDevice> m_selected;
    bool m_enabled;
    bool m_busy;
    Chosen m_onChosen;
    QLabel *m_label;
    CallDeviceDropField *m_field;
    QPointer<CallDeviceMenu> m_menu;
};

// The pop-up list of a field: one 44 px entry per device, a check by the
// selected one.
class CallDeviceMenu : public QFrame
{
    Q_OBJECT
public:
    CallDeviceMenu(const QList<CallDevice> &devices, const std::optional<CallDevice> &selected,
                   std::function<void(const CallDevice &)> onChosen, QWidget *parent);
    // The entry views in list order.
    QList<QWidget *> entries() const { return m_entries; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QWidget *> m_entries;
};

} // namespace zel
