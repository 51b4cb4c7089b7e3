#include "core/analytics/call/call_diagnostics.h"

#include "core/storage/storage.h"

#include <QMetaObject>
#include <QSettings>

namespace zel {

namespace {

using Json = nlohmann::ordered_json;

// Length of the valid UTF-8 sequence starting at i, or 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF are not).
size_t validSequence(const std::string &s, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F; // U+D800..U+DFFF are not characters
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (size_t k = 2; k < len; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    }
    return len;
}

// Where the first invalid sequence starts, or the size when there is none.
size_t firstInvalid(const std::string &s)
{
    size_t i = 0;
    while (i < s.size()) {
        const size_t n = validSequence(s, i);
        if (n == 0)
            break;
        i += n;
    }
    return i;
}

// Replaces every invalid sequence by U+FFFD; valid text is left as it is.
// True when something was replaced.
bool repairUtf8(std::string &s)
{
    size_t i = firstInvalid(s);
    if (i == s.size())
        return false;
    std::string out = s.substr(0, i);
    out.reserve(s.size() + 8);
    while (i < s.size()) {
        const size_t n = validSequence(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    s = std::move(out);
    return true;
}

// Makes the value acceptable to the encoder in place: every key and text repaired.
void makeEncodable(Json &value)
{
    if (value.is_string()) {
        repairUtf8(value.get_ref<std::string &>());
        return;
    }
    if (value.is_array()) {
        for (Json &v : value)
            makeEncodable(v);
        return;
    }
    if (!value.is_object())
        return;
    bool badKey = false;
    for (auto it = value.begin(); it != value.end(); ++it) {
        badKey = badKey || firstInvalid(it.key()) != it.key().size();
        makeEncodable(it.value());
    }
    if (!badKey)
        return;
    // Keys cannot be renamed in place: rebuild the object in its order.
    Json rebuilt = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
        std::string key = it.key();
        repairUtf8(key);
        rebuilt[key] = std::move(it.value());
    }
    value = std::move(rebuilt);
}

} // namespace

CallDiagnostics &CallDiagnostics::instance()
{
    static auto *diagnostics = new CallDiagnostics;
    return *diagnostics;
}

CallDiagnostics::CallDiagnostics(Clock &clock, StoreWriter writer, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_writer(std::move(writer))
{
    if (!m_writer) {
        m_writer = [](const QString &key, const QString &text) {
            Storage::settings().setValue(key, text);
        };
    }
}

void CallDiagnostics::add(const QString &event, const nlohmann::ordered_json &fields)
{
    add(event, nlohmann::ordered_json(fields));
}

void CallDiagnostics::add(const QString &event, nlohmann::ordered_json &&fields)
{
    Entry entry = Entry::object();
    entry["at"] = m_clock.now().toUTC().toString(Qt::ISODateWithMs).toStdString();
    entry["event"] = event.toStdString();
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it)
            entry[it.key()] = std::move(it.value());
    }
    // Repaired now: an entry the encoder refuses would block every later write.
    makeEncodable(entry);
    m_ring.push_back(std::move(entry));
    while (int(m_ring.size()) > kCapacity)
        m_ring.pop_front();
    if (m_flushPending)
        return;
    m_flushPending = true;
    QMetaObject::invokeMethod(
        this, [this] { writeNow(); }, Qt::QueuedConnection);
}

QCoro::Task<> CallDiagnostics::flush()
{
    writeNow();
    co_return;
}

void CallDiagnostics::writeNow()
{
    m_flushPending = false;
    QString text;
    try {
        text = snapshotJson();
    } catch (...) {
        return;
    }
    try {
        m_writer(QString::fromLatin1(kPreferenceKey), text);
    } catch (...) {
    }
}

QList<CallDiagnostics::Entry> CallDiagnostics::snapshot() const
{
    QList<Entry> out;
    out.reserve(qsizetype(m_ring.size()));
    for (const auto &e : m_ring)
        out.append(e);
    return out;
}

QString CallDiagnostics::snapshotJson() const
{
    std::string text = "[";
    for (const auto &e : m_ring) {
        if (text.size() > 1)
            text += ',';
        text += e.dump();
    }
    text += ']';
    return QString::fromStdString(text);
}

} // namespace zel
