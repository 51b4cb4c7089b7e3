#pragma once

#include "engine_export.h"
#include "value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace engine {

// The binary format of channel messages.
//
// A value is one type byte followed by its payload; numbers are little-endian.
//   'N' null, 'T' true, 'F' false                         no payload
//   'i' int32 (4 bytes), 'l' int64 (8 bytes), 'd' double (8 bytes, IEEE 754)
//   's' string: size, then that many bytes of UTF-8
//   'B' byte list: size, then the bytes
//   'I' int32 list, 'L' int64 list, 'D' double list: size, then the elements
//   '[' list: size, then that many values
//   '{' map: size, then that many key/value pairs of values
// A size is an unsigned LEB128 number of at most 32 bits (one to five bytes).
// Nesting deeper than kMaxDepth levels, a size beyond the remaining bytes, an
// unknown type byte, invalid UTF-8 and bytes left after the value are errors.
class ENGINE_EXPORT StandardMessageCodec
{
public:
    static constexpr int kMaxDepth = 256;

    struct Decoded
    {
        std::optional<Value> value;
        QString error; // set when value is empty
    };

    static QByteArray encode(const Value &value);
    static Decoded decode(const QByteArray &bytes);

    // Lower-level steps, shared with the method codec.
    static void write(QByteArray &out, const Value &value);
    // Reads one value at offset, advancing it; false with error text on failure.
    static bool read(const QByteArray &in, qsizetype &offset, Value &value, QString &error);
};

struct MethodCall
{
    QString method;
    Value arguments;
};

// The answer to a method call.
struct MethodReply
{
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    Value value;   // success
    QString code;  // error
    QString message;
    Value details;

    static MethodReply success(Value v = {}) { return {Kind::Success, std::move(v), {}, {}, {}}; }
    static MethodReply failure(QString code, QString message = {}, Value details = {})
    {
        return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodReply notImplemented() { return {}; }
    bool isSuccess() const { return kind == Kind::Success; }
};

// Method calls and their replies on top of the message format:
//   call     = string value (method name) followed by the argument value
//   success  = 'S' followed by the result value
//   error    = 'E' followed by a string code, a string-or-null message and a details value
//   not implemented = the empty message
class ENGINE_EXPORT StandardMethodCodec
{
public:
    static QByteArray encodeMethodCall(const MethodCall &call);
    // Writes "Invalid method call; method name is not a string." to standard
    // error when that is why the message is not a call.
    static std::optional<MethodCall> decodeMethodCall(const QByteArray &bytes,
                                                      QString *error = nullptr);

    static QByteArray encodeSuccessEnvelope(const Value &result);
    static QByteArray encodeErrorEnvelope(const QString &code, const QString &message,
                                          const Value &details);
    // A reply that cannot be decoded becomes an error reply with the code "malformed_reply".
    static MethodReply decodeEnvelope(const QByteArray &bytes);
};

} // namespace engine
