#pragma once

#include <QObject>
#include <QString>

namespace zel {

enum class ThermalCallLevel {
    normal,
    minimal, // videos of others reduced to a minimum
};

QString thermalCallLevelName(ThermalCallLevel level);

// An observable heat level: views read it, the video governor follows it.
class ThermalLevelHolder : public QObject
{
    Q_OBJECT
public:
    explicit ThermalLevelHolder(QObject *parent = nullptr)
        : QObject(parent)
    {}

    ThermalCallLevel value() const { return m_value; }
    // Tells the listeners only when the level changes.
    void setValue(ThermalCallLevel level);

Q_SIGNALS:
    void changed(zel::ThermalCallLevel level);

private:
    ThermalCallLevel m_value = ThermalCallLevel::normal;
};

// The process-wide heat level of calls. No heat source is connected on the
// desktop, so nothing writes it and it stays normal from start to exit.
class ThermalCallPolicy
{
public:
    static ThermalLevelHolder &level();
};

} // namespace zel
