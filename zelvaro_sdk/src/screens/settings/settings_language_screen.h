#pragma once

#include "zel_locale.h"
#include "zel_widget.h"

#include <QList>

#include <optional>

namespace zel {

class KitListRow;

// One supported language under its own name.
struct LanguageEntry
{
    ZelLocale locale;
    QString name;
};

// The 52 languages sorted once by their own names, by UTF-16 code units.
const QList<LanguageEntry> &languagesByName();

// The screen of "/settings/language": follow the system, or one language.
// It keeps no state; it rebuilds on every change of the settings.
class SettingsLanguageScreen : public ZelWidget
{
    Q_OBJECT
public:
    explicit SettingsLanguageScreen(QWidget *parent = nullptr);
    KitListRow *systemRow() const { return m_system; }
    const QList<KitListRow *> &languageRows() const { return m_rows; }

Q_SIGNALS:
    void rebuilt();

protected:
    void retranslate() override;

private:
    void rebuild();
    static void select(const std::optional<ZelLocale> &locale);

    QWidget *m_list;
    class ZelPage *m_page = nullptr;
    QWidget *m_groups = nullptr;
    KitListRow *m_system = nullptr;
    QList<KitListRow *> m_rows;
};

} // namespace zel
