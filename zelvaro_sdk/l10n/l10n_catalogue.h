#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

namespace zel::l10n {

// One argument of a text with parameters: a text inserted unchanged or a
// whole number written in plain ASCII digits.
class Arg
{
public:
    Arg(const QString &text)
        : m_text(text)
    {}
    Arg(int number)
        : m_number(number)
        , m_isNumber(true)
    {}

    bool isNumber() const { return m_isNumber; }
    QStringView text() const { return m_text; }
    std::int64_t number() const { return m_number; }

private:
    QStringView m_text;
    std::int64_t m_number = 0;
    bool m_isNumber = false;
};

enum class PluralCategory : std::uint8_t { Zero, One, Two, Few, Many, Other };

// The canonical form of a locale name: up to four characters stay as they are;
// otherwise "-" or "_" at the third or fourth position becomes "_" and a rest of
// at most three characters is upper-cased ("zh_Hant" stays, "pt-br" gives "pt_BR").
QString canonicalLocaleName(const QString &name);

// The decoded texts of one supported locale, with the locale's fallbacks
// applied key by key: a key the locale does not define takes its parent's
// text (zh_Hant from zh) and then the English one. Made once per locale on
// first use and shared by every catalogue object of that locale; each key's
// texts are decoded when the key is first asked for.
class CatalogueData
{
public:
    ~CatalogueData();

    // The data of the supported locale with this tag; English for any other tag.
    static const CatalogueData &forLocale(const QString &tag);

    const QString &canonicalLocale() const { return m_canonical; }
    const QString &tag() const { return m_tag; }

    const QString &text(int key) const;
    QString format(int key, std::initializer_list<Arg> args) const;
    QString textByName(QStringView name) const;

    // The CLDR category of a whole count under this locale's plural rules.
    PluralCategory category(std::int64_t count) const;
    // Which plural form a counted key shows for a count (see pickForm), under
    // the rules of the locale that wrote the key's text.
    PluralCategory formFor(int key, std::int64_t count) const;

    struct Segment
    {
        int arg = -1; // -1: the literal
        QString literal;
    };
    struct Form
    {
        bool present = false;
        bool writesCount = false; // only for plural forms
        QString whole;
        std::vector<Segment> segments;
    };
    struct Message
    {
        // The locale the texts were written for: a text that another locale
        // takes over while it has none of its own keeps the plural rules of
        // its own language, so an English fallback reads as English.
        const CatalogueData *owner = nullptr;
        std::array<Form, 6> plural; // by PluralCategory
        std::vector<std::pair<QString, Form>> cases;
        Form single;
    };

    const Message &message(int key) const;

private:
    explicit CatalogueData(int localeIndex);
    const Message &decode(int key) const;

    QString m_tag;
    QString m_canonical;
    int m_localeIndex = 0;
    const CatalogueData *m_parent = nullptr; // none for English
    std::vector<int> m_firstRow;             // by key: its first row in this locale, -1 for none
    // By key: the decoded message, this locale's own or its parent's.
    std::unique_ptr<std::atomic<const Message *>[]> m_messages;
    mutable std::mutex m_decoding;
    mutable std::vector<std::unique_ptr<const Message>> m_decoded;
    struct Rules;
    std::unique_ptr<Rules> m_rules;
};

// The chain of plural forms: a count of exactly 0, 1 or 2 takes the zero, one
// or two form when the message has it; otherwise the count's category picks
// its form, a missing form falling back to other (two to few first). A zero,
// one or two form that does not write the count names its own number and
// serves only that number; for any other count of its category it counts as
// missing.
PluralCategory pickForm(const CatalogueData::Message &message, std::int64_t count,
                        PluralCategory category);

} // namespace zel::l10n
