/*
 * Turns Value trees into bytes and back, and frames them as method calls and replies. A value is a
 * tag byte followed by its content: numbers in little-endian order, strings and lists behind a
 * size, containers as nested values. Writing appends to one buffer; reading moves the caller's
 * offset forward, so several values can follow each other, as the name and arguments of a call do.
 * Sizes are checked against the bytes left before they are used, and the decoders of whole
 * messages refuse leftover bytes.
 */
#include "standard_codec.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

// These bytes are the wire format, so both ends must agree on them. A new kind needs a case in
// write as well as in readValue.
enum Tag : char {
    TagNull = 'N',
    TagTrue = 'T',
    TagFalse = 'F',
    TagInt32 = 'i',
    TagInt64 = 'l',
    TagDouble = 'd',
    TagString = 's',
    TagBytes = 'B',
    TagInt32List = 'I',
    TagInt64List = 'L',
    TagDoubleList = 'D',
    TagList = '[',
    TagMap = '{',
};

// Stores seven bits per byte, lowest first, with the top bit set while more follow. 300 becomes
// 0xac 0x02: the low seven bits are 44, plus the marker, and the rest is 2.
void writeSize(QByteArray &out, size_t size)
{
    // Sizes beyond 32 bits cannot be read back; nothing the channels carry comes near.
    auto v = static_cast<uint32_t>(size);
    // The body runs at least once, so size 0 still takes one byte.
    do {
        uint8_t byte = v & 0x7f;
        v >>= 7;
        if (v)
            byte |= 0x80;
        out.append(static_cast<char>(byte));
    } while (v);
}

// Copying through a char buffer gives the exact bytes of integers and doubles alike, without
// alignment concerns.
template <class T> void writeRaw(QByteArray &out, T v)
{
    char buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));
    if constexpr (sizeof(T) > 1) {
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
        // The wire order is little-endian, so a big-endian machine swaps here and again in
        // readRaw.
        std::reverse(buf, buf + sizeof(T));
#endif
    }
    out.append(buf, sizeof(T));
}

// The size counts elements and not bytes: three int32 values take one size byte and twelve bytes
// of data.
template <class T> void writeNumbers(QByteArray &out, const std::vector<T> &list)
{
    writeSize(out, list.size());
    for (T v : list)
        writeRaw(out, v);
}

// A cursor over one message. It holds references to the caller's bytes, offset and error text,
// which must outlive it. Its read methods return false on failure with the reason in the error
// text; after a success the offset stands behind what was read.
class Reader
{
public:
    Reader(const QByteArray &in, qsizetype &offset, QString &error)
        : m_in(in), m_pos(offset), m_error(error)
    {
    }

    // Returns false so that callers can fail in one statement. The text names the current
    // position, so call it before moving on.
    bool fail(const QString &why)
    {
        m_error = why + QStringLiteral(" at byte ") + QString::number(m_pos);
        return false;
    }

    qsizetype remaining() const { return m_in.size() - m_pos; }

    bool readByte(uint8_t &b)
    {
        if (remaining() < 1)
            return fail(QStringLiteral("unexpected end of message"));
        b = static_cast<uint8_t>(m_in[m_pos++]);
        return true;
    }

    // Reverses writeSize: 0xac 0x02 gives 44 + (2 << 7) = 300. At most five bytes are read; if the
    // fifth still announces another, the size is too long.
    bool readSize(size_t &size)
    {
        uint64_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t b = 0;
            if (!readByte(b))
                return false;
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                // Five bytes hold 35 bits, so a size of valid length can still exceed 32 bits.
                if (v > 0xffffffffu)
                    return fail(QStringLiteral("size out of range"));
                size = static_cast<size_t>(v);
                return true;
            }
        }
        return fail(QStringLiteral("size too long"));
    }

    template <class T> bool readRaw(T &v)
    {
        if (remaining() < qsizetype(sizeof(T)))
            return fail(QStringLiteral("unexpected end of message"));
        char buf[sizeof(T)];
        std::memcpy(buf, m_in.constData() + m_pos, sizeof(T));
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
        std::reverse(buf, buf + sizeof(T));
#endif
        std::memcpy(&v, buf, sizeof(T));
        m_pos += sizeof(T);
        return true;
    }

    template <class T> bool readNumbers(std::vector<T> &list)
    {
        size_t n;
        if (!readSize(n))
            return false;
        // Dividing avoids the overflow that n * sizeof(T) could have. With 10 bytes left, 10 / 4
        // allows two int32 values, so a count of 3 is refused before resize allocates anything.
        if (n > size_t(remaining()) / sizeof(T))
            return fail(QStringLiteral("list size beyond the message"));
        list.resize(n);
        for (auto &v : list) {
            if (!readRaw(v))
                return false;
        }
        return true;
    }

    // Every element of a list or map takes at least one byte (an entry of a map
    // two), so a count beyond the bytes left is refused at once. A count within
    // them still reserves nothing: a value in memory is many times the byte it
    // may take on the wire, and each nested list may claim nearly all the bytes
    // left, so containers grow only as their elements are actually decoded.
    bool readCount(size_t &n, size_t minBytesEach)
    {
        if (!readSize(n))
            return false;
        // With 5 bytes left, a map may claim 5 / 2 = 2 entries at most.
        if (n > size_t(remaining()) / minBytesEach)
            return fail(QStringLiteral("element count beyond the message"));
        return true;
    }

    // Reads one value and, for containers, calls itself for the elements. The target is assigned
    // only once the whole value has been read, so a failure leaves it as it was.
    bool readValue(Value &value, int depth)
    {
        // The outermost value has depth 0 and each container adds one; kMaxDepth itself is still
        // allowed. The limit bounds the recursion and thereby the stack a message can use.
        if (depth > StandardMessageCodec::kMaxDepth)
            return fail(QStringLiteral("nesting too deep"));
        uint8_t tag = 0;
        if (!readByte(tag))
            return false;
        switch (static_cast<char>(tag)) {
        case TagNull:
            value = Value();
            return true;
        case TagTrue:
            value = Value(true);
            return true;
        case TagFalse:
            value = Value(false);
            return true;
        case TagInt32: {
            int32_t v = 0;
            if (!readRaw(v))
                return false;
            value = Value(v);
            return true;
        }
        case TagInt64: {
            int64_t v = 0;
            if (!readRaw(v))
                return false;
            value = Value(v);
            return true;
        }
        case TagDouble: {
            double v = 0;
            if (!readRaw(v))
                return false;
            value = Value(v);
            return true;
        }
        case TagString: {
            size_t n;
            if (!readSize(n))
                return false;
            if (n > size_t(remaining()))
                return fail(QStringLiteral("string size beyond the message"));
            // A view into the message; the bytes are copied only after they pass the check.
            QByteArrayView bytes(m_in.constData() + m_pos, qsizetype(n));
            // Stateless makes a sequence cut off at the end an error; otherwise the decoder would
            // wait for the rest of it.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            (void)QString(utf8.decode(bytes));
            // Meaningful only after the conversion to QString above, which does the actual
            // decoding. Its text is discarded, as the value keeps the original UTF-8 bytes.
            if (utf8.hasError())
                return fail(QStringLiteral("string is not valid UTF-8"));
            value = Value(std::string(bytes.data(), n));
            // Moved last, so the errors above name the position where the string's bytes begin.
            m_pos += qsizetype(n);
            return true;
        }
        case TagBytes: {
            std::vector<uint8_t> list;
            if (!readNumbers(list))
                return false;
            value = Value(std::move(list));
            return true;
        }
        case TagInt32List: {
            std::vector<int32_t> list;
            if (!readNumbers(list))
                return false;
            value = Value(std::move(list));
            return true;
        }
        case TagInt64List: {
            std::vector<int64_t> list;
            if (!readNumbers(list))
                return false;
            value = Value(std::move(list));
            return true;
        }
        case TagDoubleList: {
            std::vector<double> list;
            if (!readNumbers(list))
                return false;
            value = Value(std::move(list));
            return true;
        }
        case TagList: {
            size_t n;
            if (!readCount(n, 1))
                return false;
            ValueList list;
            for (size_t i = 0; i < n; ++i) {
                Value item;
                // Elements share the reader's position, so each starts where the one before it
                // ended.
                if (!readValue(item, depth + 1))
                    return false;
                list.push_back(std::move(item));
            }
            value = Value(std::move(list));
            return true;
        }
        case TagMap: {
            size_t n;
            if (!readCount(n, 2))
                return false;
            ValueMap map;
            for (size_t i = 0; i < n; ++i) {
                Value k;
                Value v;
                if (!readValue(k, depth + 1) || !readValue(v, depth + 1))
                    return false;
                // Entries are appended in wire order, with no search for equal keys.
                map.emplace_back(std::move(k), std::move(v));
            }
            value = Value(std::move(map));
            return true;
        }
        default:
            // Steps back so that the error names the position of the tag itself and not the byte
            // after it.
            --m_pos;
            return fail(QStringLiteral("unknown type byte 0x%1").arg(tag, 2, 16, QLatin1Char('0')));
        }
    }

private:
    const QByteArray &m_in;
    qsizetype &m_pos;
    QString &m_error;
};

} // namespace

// Appends one value, recursing into lists and maps. The type picks the branch, so the matching get
// is dereferenced without a null check.
void StandardMessageCodec::write(QByteArray &out, const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null:
        out.append(TagNull);
        break;
    case Value::Type::Bool:
        out.append(*value.get<bool>() ? TagTrue : TagFalse);
        break;
    case Value::Type::Int32:
        out.append(TagInt32);
        writeRaw(out, *value.get<int32_t>());
        break;
    case Value::Type::Int64:
        out.append(TagInt64);
        writeRaw(out, *value.get<int64_t>());
        break;
    case Value::Type::Double:
        out.append(TagDouble);
        writeRaw(out, *value.get<double>());
        break;
    case Value::Type::String: {
        const auto &s = *value.get<std::string>();
        out.append(TagString);
        // The length is in UTF-8 bytes, not in characters.
        writeSize(out, s.size());
        out.append(s.data(), qsizetype(s.size()));
        break;
    }
    case Value::Type::ByteList:
        out.append(TagBytes);
        writeNumbers(out, *value.get<std::vector<uint8_t>>());
        break;
    case Value::Type::Int32List:
        out.append(TagInt32List);
        writeNumbers(out, *value.get<std::vector<int32_t>>());
        break;
    case Value::Type::Int64List:
        out.append(TagInt64List);
        writeNumbers(out, *value.get<std::vector<int64_t>>());
        break;
    case Value::Type::DoubleList:
        out.append(TagDoubleList);
        writeNumbers(out, *value.get<std::vector<double>>());
        break;
    case Value::Type::List: {
        const auto &list = *value.get<ValueList>();
        out.append(TagList);
        writeSize(out, list.size());
        for (const auto &item : list)
            write(out, item);
        break;
    }
    case Value::Type::Map: {
        const auto &map = *value.get<ValueMap>();
        out.append(TagMap);
        writeSize(out, map.size());
        // Key before value, in the order readValue expects them.
        for (const auto &[k, v] : map) {
            write(out, k);
            write(out, v);
        }
        break;
    }
    }
}

// Reads one value from the offset on and leaves the offset behind it. Bytes that follow are no
// error here; a caller that expects the end has to compare the offset with the size.
bool StandardMessageCodec::read(const QByteArray &in, qsizetype &offset, Value &value,
                                QString &error)
{
    Reader reader(in, offset, error);
    return reader.readValue(value, 0);
}

QByteArray StandardMessageCodec::encode(const Value &value)
{
    QByteArray out;
    write(out, value);
    return out;
}

// On failure the error is set and the value keeps its default.
StandardMessageCodec::Decoded StandardMessageCodec::decode(const QByteArray &bytes)
{
    Decoded result;
    qsizetype offset = 0;
    Value value;
    if (!read(bytes, offset, value, result.error))
        return result;
    // The bytes "NT" hold a complete null followed by one more byte, so they are refused.
    if (offset != bytes.size()) {
        result.error = QStringLiteral("%1 bytes left after the value").arg(bytes.size() - offset);
        return result;
    }
    result.value = std::move(value);
    return result;
}

// Name and arguments follow each other without an envelope: the method "go" with null arguments is
// 's', 2, 'g', 'o', 'N'.
QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall &call)
{
    QByteArray out;
    StandardMessageCodec::write(out, Value(call.method));
    StandardMessageCodec::write(out, call.arguments);
    return out;
}

std::optional<MethodCall> StandardMethodCodec::decodeMethodCall(const QByteArray &bytes,
                                                                QString *error)
{
    // Collects the reason even if the caller passed no error pointer, since read needs a target
    // for it.
    QString why;
    qsizetype offset = 0;
    Value name;
    Value args;
    if (!StandardMessageCodec::read(bytes, offset, name, why)) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    if (name.type() != Value::Type::String) {
        std::fputs("Invalid method call; method name is not a string.\n", stderr);
        std::fflush(stderr);
        if (error)
            *error = QStringLiteral("method name is not a string");
        return std::nullopt;
    }
    // The arguments are required: a message that ends after the name fails here, as a call without
    // arguments carries a null value.
    if (!StandardMessageCodec::read(bytes, offset, args, why)) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    if (offset != bytes.size()) {
        if (error)
            *error = QStringLiteral("bytes left after the call");
        return std::nullopt;
    }
    return MethodCall{name.toQString(), std::move(args)};
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const Value &result)
{
    // The leading byte keeps the envelope from ever being empty, which would mean "not
    // implemented" as a reply or the end of a stream as an event.
    QByteArray out(1, 'S');
    StandardMessageCodec::write(out, result);
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const QString &code, const QString &message,
                                                    const Value &details)
{
    QByteArray out(1, 'E');
    StandardMessageCodec::write(out, Value(code));
    // A null message travels as a null value, so on the wire it stays distinct from an empty one.
    StandardMessageCodec::write(out, message.isNull() ? Value() : Value(message));
    StandardMessageCodec::write(out, details);
    return out;
}

// Gives a reply for any input, so the caller's handler has something to act on: empty bytes mean
// "not implemented", and bytes that cannot be read become a failure with the code
// "malformed_reply".
MethodReply StandardMethodCodec::decodeEnvelope(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return MethodReply::notImplemented();
    auto malformed = [](const QString &why) {
        return MethodReply::failure(QStringLiteral("malformed_reply"), why);
    };
    QString why;
    // Reading starts behind the envelope byte.
    qsizetype offset = 1;
    if (bytes[0] == 'S') {
        Value v;
        if (!StandardMessageCodec::read(bytes, offset, v, why))
            return malformed(why);
        if (offset != bytes.size())
            return malformed(QStringLiteral("bytes left after the reply"));
        return MethodReply::success(std::move(v));
    }
    if (bytes[0] == 'E') {
        Value code, message, details;
        // The order matches encodeErrorEnvelope. Evaluation stops at the first value that fails,
        // so its reason is the one reported.
        if (!StandardMessageCodec::read(bytes, offset, code, why)
            || !StandardMessageCodec::read(bytes, offset, message, why)
            || !StandardMessageCodec::read(bytes, offset, details, why))
            return malformed(why);
        // The code must be a string and the message a string or null, while the details may be of
        // any type.
        if (code.type() != Value::Type::String
            || (message.type() != Value::Type::String && !message.isNull()))
            return malformed(QStringLiteral("error code or message is not a string"));
        if (offset != bytes.size())
            return malformed(QStringLiteral("bytes left after the reply"));
        return MethodReply::failure(code.toQString(), message.toQString(), std::move(details));
    }
    return malformed(QStringLiteral("unknown envelope"));
}

} // namespace engine
