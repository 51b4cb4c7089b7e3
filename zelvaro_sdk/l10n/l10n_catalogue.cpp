/*
 * Turns a text key into finished text for one locale, decoding the generated tables only as keys
 * are used. forLocale() hands out one shared object per locale, linked to the locale it falls back
 * to. Text lookups go through message(), which returns a decoded message or has decode() parse the
 * key's rows or ask the parent. format() then picks a plural form or a choice case, and build()
 * joins its segments with the arguments. For concurrent use, construction sits behind call_once,
 * decoding behind a mutex, and finished messages are published through atomics.
 */
#include "l10n_catalogue.h"

#include "l10n_tables.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace zel::l10n {

namespace {

int localeIndexOf(const QString &tag)
{
    const QByteArray wanted = tag.toLatin1();
    for (int i = 0; i < kLocaleCount; ++i)
        if (wanted == kLocales[i].tag)
            return i;
    return 0;
}

// Splits a template into literals and argument places in one pass; the data
// was checked by the generator, so a malformed brace is kept as text.
CatalogueData::Form parseForm(const QString &text, int countArg)
{
    CatalogueData::Form form;
    form.present = true;
    form.whole = text;
    QString literal;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A place is a brace, one to three digits and a closing brace: "Hi {0}!" becomes "Hi ",
        // argument 0 and "!". "{}" and "{1234}" fail the test and stay text.
        if (c == u'{') {
            qsizetype j = i + 1;
            int value = 0;
            while (j < text.size() && text.at(j).isDigit() && j - i <= 3)
                value = value * 10 + text.at(j++).digitValue();
            if (j > i + 1 && j < text.size() && text.at(j) == u'}') {
                if (!literal.isEmpty())
                    form.segments.push_back({-1, std::exchange(literal, QString())});
                form.segments.push_back({value, {}});
                form.writesCount = form.writesCount || value == countArg;
                i = j;
                continue;
            }
        }
        literal.append(c);
    }
    if (!literal.isEmpty())
        form.segments.push_back({-1, literal});
    return form;
}

PluralCategory categoryFromKeyword(const icu::UnicodeString &keyword)
{
    // The order must match PluralCategory, since the index is cast to it.
    static const char16_t *const names[] = {u"zero", u"one", u"two", u"few", u"many"};
    for (int i = 0; i < 5; ++i)
        if (keyword == icu::UnicodeString(names[i]))
            return PluralCategory(i);
    return PluralCategory::Other;
}

QString build(const CatalogueData::Form &form, std::initializer_list<Arg> args)
{
    const Arg *argv = args.begin();
    const int argc = int(args.size());
    // Reserves room first so that appending doesn't reallocate; 20 characters hold the longest
    // 64-bit number, sign included.
    qsizetype size = 0;
    for (const auto &s : form.segments)
        size += s.arg < 0
                    ? s.literal.size()
                    : (s.arg < argc && !argv[s.arg].isNumber() ? argv[s.arg].text().size() : 20);
    QString out;
    out.reserve(size);
    for (const auto &s : form.segments) {
        if (s.arg < 0)
            out.append(s.literal);
        else if (s.arg < argc && argv[s.arg].isNumber())
            out.append(QString::number(argv[s.arg].number()));
        else if (s.arg < argc)
            out.append(argv[s.arg].text());
    }
    return out;
}

} // namespace

// The locale's plural rules, read from ICU on the first count beyond the
// catalogue's table of small counts: a screen that shows only small counts
// never loads ICU's plural data.
struct CatalogueData::Rules
{
    const char *canonical = nullptr;
    const char *smallCounts = nullptr;
    std::once_flag once;
    std::unique_ptr<icu::PluralRules> rules;

    const Rules &ready()
    {
        // A failed load leaves rules null for good, as call_once doesn't run again after a normal
        // return; category() then answers Other.
        std::call_once(once, [this] {
            UErrorCode status = U_ZERO_ERROR;
            rules.reset(icu::PluralRules::forLocale(icu::Locale(canonical), status));
            if (U_FAILURE(status))
                rules.reset();
        });
        return *this;
    }
};

QString canonicalLocaleName(const QString &name)
{
    if (name.size() <= 4)
        return name;
    for (qsizetype sep : {2, 3}) {
        if (name.at(sep) == u'-' || name.at(sep) == u'_') {
            QString rest = name.mid(sep + 1);
            if (rest.size() <= 3)
                rest = rest.toUpper();
            return name.left(sep) + u'_' + rest;
        }
    }
    return name;
}

// Only indexes the rows; no text is decoded here. The slots in m_messages start null, which
// message() takes as not decoded yet. The row loop runs backwards so that the last write for a key
// is its lowest row: with rows 4, 5 and 6 the entry ends as 4.
CatalogueData::CatalogueData(int localeIndex)
    : m_localeIndex(localeIndex)
    , m_firstRow(size_t(kKeyCount), -1)
    , m_messages(std::make_unique<std::atomic<const Message *>[]>(size_t(kKeyCount)))
    , m_rules(std::make_unique<Rules>())
{
    const RawLocale &raw = kLocales[localeIndex];
    m_tag = QString::fromLatin1(raw.tag);
    m_canonical = QString::fromLatin1(raw.canonical);
    // Row 0 must be English, the end of each fallback chain. The parent is built inside this
    // locale's own call_once, so parent links must not form a loop, or construction would wait on
    // itself.
    if (localeIndex != 0)
        m_parent = &forLocale(QString::fromLatin1(kLocales[raw.parent < 0 ? 0 : raw.parent].tag));
    // Rows of one key are adjacent.
    for (int r = raw.variantCount - 1; r >= 0; --r)
        m_firstRow[raw.variants[r].key] = r;
    m_rules->canonical = raw.canonical;
    m_rules->smallCounts = raw.smallCounts;
}

const CatalogueData::Message &CatalogueData::message(int key) const
{
    if (const Message *m = m_messages[size_t(key)].load(std::memory_order_acquire))
        return *m;
    // A parent's message is stored in this locale's slot too, so later calls skip the fallback
    // chain. The release store pairs with the acquire load above: a reader that sees the pointer
    // also sees the finished message.
    const Message *m = &decode(key);
    m_messages[size_t(key)].store(m, std::memory_order_release);
    return *m;
}

// A key of this locale replaces the fallback's message whole.
const CatalogueData::Message &CatalogueData::decode(int key) const
{
    const int first = m_firstRow[size_t(key)];
    if (first < 0) {
        if (m_parent)
            return m_parent->message(key);
        static const Message none;
        return none;
    }
    std::lock_guard lock(m_decoding);
    if (const Message *m = m_messages[size_t(key)].load(std::memory_order_acquire))
        return *m;
    const RawLocale &raw = kLocales[m_localeIndex];
    const RawKey &schema = kKeys[key];
    auto message = std::make_unique<Message>();
    message->owner = this;
    for (int r = first; r < raw.variantCount && raw.variants[r].key == key; ++r) {
        const RawVariant &row = raw.variants[r];
        const QString text = QString::fromUtf8(raw.blob + row.offset);
        Form form = parseForm(text, schema.kind == KeyKind::Counted ? schema.selector : -1);
        // Tags 1 to 6 land one lower, on their PluralCategory (3 becomes index 2, Two); from 16 up
        // the tag names a case, 18 being kCaseNames[2].
        if (row.tag == 0)
            message->single = std::move(form);
        else if (row.tag <= 6)
            message->plural[row.tag - 1] = std::move(form);
        else
            message->cases.emplace_back(QString::fromLatin1(kCaseNames[row.tag - 16]),
                                        std::move(form));
    }
    // m_decoded owns the message for the life of this object; growing the vector moves the
    // pointers but not the messages, so references handed out stay valid.
    m_decoded.push_back(std::move(message));
    return *m_decoded.back();
}

// Defined here because Rules is complete only in this file, and unique_ptr needs the complete type
// to delete it.
CatalogueData::~CatalogueData() = default;

const CatalogueData &CatalogueData::forLocale(const QString &tag)
{
    // Both arrays hold 64 entries, so kLocaleCount must not exceed 64. Separate flags per locale
    // let a constructor build its parent through this same function.
    static std::once_flag once[64];
    static std::unique_ptr<CatalogueData> data[64];
    const int index = localeIndexOf(tag);
    std::call_once(once[index], [index] { data[index].reset(new CatalogueData(index)); });
    return *data[index];
}

const QString &CatalogueData::text(int key) const
{
    return message(key).single.whole;
}

PluralCategory CatalogueData::category(std::int64_t count) const
{
    // The table digit minus '0' is the enum value, so '3' gives Few. Negative counts and counts
    // from 1024 up go to ICU.
    if (count >= 0 && count < kSmallCounts)
        return PluralCategory(m_rules->smallCounts[count] - '0');
    const Rules &rules = m_rules->ready();
    if (!rules.rules)
        return PluralCategory::Other;
    return categoryFromKeyword(rules.rules->select(double(count)));
}

PluralCategory pickForm(const CatalogueData::Message &m, std::int64_t count,
                        PluralCategory category)
{
    auto has = [&](PluralCategory c) { return m.plural[size_t(c)].present; };
    // Exact numbers come before the category: English puts 0 in other, yet a zero form still shows
    // for 0.
    if (count == 0 && has(PluralCategory::Zero))
        return PluralCategory::Zero;
    if (count == 1 && has(PluralCategory::One))
        return PluralCategory::One;
    if (count == 2 && has(PluralCategory::Two))
        return PluralCategory::Two;
    // Past the exact numbers, a form that names its number instead of the count does not serve.
    auto serves = [&](PluralCategory c) { return has(c) && m.plural[size_t(c)].writesCount; };
    // Russian puts 21 in one. A one form that writes "{0}" serves it, while a form that spells out
    // its number would misstate it, so Other is taken.
    switch (category) {
    case PluralCategory::Zero:
    case PluralCategory::One:
        return serves(category) ? category : PluralCategory::Other;
    case PluralCategory::Two:
        if (serves(PluralCategory::Two))
            return PluralCategory::Two;
        return has(PluralCategory::Few) ? PluralCategory::Few : PluralCategory::Other;
    case PluralCategory::Few:
    case PluralCategory::Many:
        return has(category) ? category : PluralCategory::Other;
    case PluralCategory::Other:
        break;
    }
    return PluralCategory::Other;
}

PluralCategory CatalogueData::formFor(int key, std::int64_t count) const
{
    const Message &m = message(key);
    // An English text inherited by a Polish catalogue gets other for 22, although Polish rules say
    // few.
    return pickForm(m, count, m.owner->category(count));
}

QString CatalogueData::format(int key, std::initializer_list<Arg> args) const
{
    const Message &m = message(key);
    const RawKey &schema = kKeys[key];
    const Arg *argv = args.begin();
    switch (schema.kind) {
    case KeyKind::Plain:
    case KeyKind::Valued:
        return build(m.single, args);
    case KeyKind::Counted: {
        const std::int64_t count = argv[schema.selector].number();
        return build(m.plural[size_t(pickForm(m, count, m.owner->category(count)))], args);
    }
    case KeyKind::Choice: {
        const QStringView choice = argv[schema.selector].text();
        auto find = [&](QStringView name) -> const Form * {
            for (const auto &[caseName, form] : m.cases)
                if (caseName == name)
                    return &form;
            return nullptr;
        };
        // Tries the full name, then the part after the last dot, then other: "Mode.dark" can match
        // a case "dark". With no match at all the result is empty.
        const Form *form = find(choice);
        if (!form) {
            const qsizetype dot = choice.lastIndexOf(u'.');
            form = find(dot < 0 ? choice : choice.mid(dot + 1));
        }
        if (!form)
            form = find(u"other");
        return form ? build(*form, args) : QString();
    }
    }
    return QString();
}

QString CatalogueData::textByName(QStringView name) const
{
    // Compared in place: reading a fixed text allocates nothing.
    auto keyText = [&](int key) {
        return kKeys[key].kind == KeyKind::Plain ? text(key) : QString();
    };
    const RawKey *end = kKeys + kKeyCount;
    // The binary search needs kKeys sorted by name in case-sensitive byte order, and the row's
    // position is the key itself. Aliases are scanned only when no key has the name, so a key wins
    // over an alias.
    const RawKey *it = std::lower_bound(kKeys, end, name, [](const RawKey &k, QStringView n) {
        return QLatin1String(k.name).compare(n) < 0;
    });
    if (it != end && name == QLatin1String(it->name))
        return keyText(int(it - kKeys));
    for (int i = 0; i < kAliasCount; ++i)
        if (name == QLatin1String(kAliases[i].name))
            return keyText(kAliases[i].key);
    return QString();
}

} // namespace zel::l10n
