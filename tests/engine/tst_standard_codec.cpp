/*
 * Tests the binary codec for values, method calls and reply envelopes, in both directions and
 * against broken input. Tables of rows feed short test functions: some encode and decode again,
 * some compare exact bytes, and some require an error with a certain text. To measure what a
 * decode costs, the program replaces the global operators new and delete, and a switch turns on
 * the counting of requested bytes for the duration of one call.
 */
#include "engine/standard_codec.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>

using engine::MethodCall;
using engine::MethodReply;
using engine::StandardMessageCodec;
using engine::StandardMethodCodec;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;

// Needed for data columns of type Value, and so declared before the tables that use them.
Q_DECLARE_METATYPE(engine::Value)

// Every byte this program asks the heap for while counting is on: what a
// decode costs in memory, whatever it frees again on the way.
namespace {
std::atomic<bool> g_counting{false};
// Grows with each request and is not reduced when memory is freed. It is a running total and not a
// peak.
std::atomic<size_t> g_allocated{0};

// Shared by the throwing and the nothrow forms of new, so it returns null on failure and leaves
// the reaction to them.
void *countedAlloc(size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocated.fetch_add(size, std::memory_order_relaxed);
    // malloc may return null for size 0, which would look like a failure, while operator new has
    // to return a usable pointer. Such a request therefore asks for one byte.
    return std::malloc(size ? size : 1);
}

// Resets the total, counts while work runs and returns the bytes requested. The counters are
// global, so calls must not be nested, and requests from other threads in that time would be
// counted as well.
size_t allocatedDuring(const std::function<void()> &work)
{
    g_allocated = 0;
    g_counting = true;
    work();
    g_counting = false;
    return g_allocated;
}
} // namespace

// Replaces the global operator for the whole program. Since the memory comes from malloc, the
// matching deletes below must release it with free; changing one side alone would break the other.
void *operator new(size_t size)
{
    if (void *p = countedAlloc(size))
        return p;
    throw std::bad_alloc();
}
void *operator new[](size_t size)
{
    return operator new(size);
}
// The nothrow form reports failure by returning null and must not throw.
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    return countedAlloc(size);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
    return countedAlloc(size);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
// The compiler may call this form when it knows the size. free does not need it, so the size is
// ignored.
void operator delete(void *p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, size_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}

namespace QTest {
// Gives QCOMPARE a readable text for a failed comparison. Qt Test releases the text with delete[],
// so it is copied with qstrdup, which allocates it to match.
template <> char *toString(const engine::Value &v)
{
    return qstrdup(v.debugString().c_str());
}
} // namespace QTest

class TestStandardCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void knownBytes_data();
    void knownBytes();
    void malformed_data();
    void malformed();
    void nestingLimit();
    void hugeCountsCostOnlyWhatIsDecoded_data();
    void hugeCountsCostOnlyWhatIsDecoded();
    void methodCall();
    void methodCallNameNotString();
    void envelopes_data();
    void envelopes();
    void malformedEnvelope_data();
    void malformedEnvelope();
};

void TestStandardCodec::roundTrip_data()
{
    QTest::addColumn<Value>("value");
    QTest::newRow("null") << Value();
    QTest::newRow("true") << Value(true);
    QTest::newRow("false") << Value(false);
    QTest::newRow("int32 zero") << Value(int32_t(0));
    QTest::newRow("int32 min") << Value(std::numeric_limits<int32_t>::min());
    QTest::newRow("int32 max") << Value(std::numeric_limits<int32_t>::max());
    QTest::newRow("int64 min") << Value(std::numeric_limits<int64_t>::min());
    QTest::newRow("int64 max") << Value(std::numeric_limits<int64_t>::max());
    QTest::newRow("double") << Value(3.25);
    // A whole number such as 7.0 could be mistaken for an integer; the type check in roundTrip
    // makes sure it stays a double.
    QTest::newRow("double whole stays double") << Value(7.0);
    QTest::newRow("double negative zero") << Value(-0.0);
    QTest::newRow("double infinity") << Value(std::numeric_limits<double>::infinity());
    QTest::newRow("empty string") << Value("");
    QTest::newRow("ascii") << Value("getPlatformVersion");
    // The literal is split before the e, which would otherwise count as a further hex digit. The
    // text holds a four-byte character, and an e followed by a combining accent.
    QTest::newRow("non-BMP and combining") << Value("a\xF0\x9F\x98\x80" "e\xCC\x81");
    // The length 3 is given because the string would otherwise end at its zero byte.
    QTest::newRow("string with NUL") << Value(std::string("a\0b", 3));
    // Sizes are written seven bits to a byte, lowest first, with the high bit set on all but the
    // last. 70000 lies between 2^14 and 2^21 and takes three bytes: f0 a2 04.
    QTest::newRow("long string (multi-byte size)") << Value(std::string(70000, 'x'));
    QTest::newRow("bytes") << Value(std::vector<uint8_t>{0, 1, 0x7f, 0x80, 0xff});
    QTest::newRow("empty bytes") << Value(std::vector<uint8_t>{});
    QTest::newRow("int32 list") << Value(std::vector<int32_t>{-1, 0, 1, INT32_MAX});
    QTest::newRow("int64 list") << Value(std::vector<int64_t>{INT64_MIN, 42});
    QTest::newRow("double list") << Value(std::vector<double>{0.5, -2.0, 1e300});
    QTest::newRow("empty list") << Value(ValueList{});
    QTest::newRow("mixed list") << Value(ValueList{Value(), Value(true), Value(int32_t(3)),
                                                   Value("x"), Value(ValueList{Value(1.5)})});
    // The key z stands before a on purpose: sorting the entries would change the value.
    QTest::newRow("map keeps order") << Value(ValueMap{{Value("z"), Value(int32_t(1))},
                                                       {Value("a"), Value(int32_t(2))}});
    QTest::newRow("map with non-string keys")
        << Value(ValueMap{{Value(int32_t(1)), Value("one")}, {Value(), Value(false)}});
    QTest::newRow("nested map") << Value(ValueMap{
        {Value("list"), Value(ValueList{Value(ValueMap{{Value("k"), Value(int64_t(5))}})})}});
}

void TestStandardCodec::roundTrip()
{
    QFETCH(Value, value);
    const QByteArray bytes = StandardMessageCodec::encode(value);
    const auto decoded = StandardMessageCodec::decode(bytes);
    QVERIFY2(decoded.value.has_value(), qPrintable(decoded.error));
    QCOMPARE(*decoded.value, value);
    // Checked separately, so that a value which comes back as a different type fails even where
    // the numbers are the same.
    QCOMPARE(decoded.value->type(), value.type());
}

void TestStandardCodec::knownBytes_data()
{
    // The documented format, byte for byte: a change here breaks every peer.
    QTest::addColumn<Value>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("null") << Value() << QByteArray("N");
    QTest::newRow("true") << Value(true) << QByteArray("T");
    // Integers are stored with the lowest byte first. The length is given because the literal
    // holds zero bytes.
    QTest::newRow("int32 1") << Value(int32_t(1)) << QByteArray("i\x01\x00\x00\x00", 5);
    QTest::newRow("int64 -1") << Value(int64_t(-1)) << QByteArray("l\xff\xff\xff\xff\xff\xff\xff\xff", 9);
    QTest::newRow("string") << Value("ab") << QByteArray("s\x02" "ab");
    // 128 needs eight bits, so the first byte carries the low seven, all zero, with the high bit
    // set: 80. The second byte adds 1 times 128.
    QTest::newRow("size 128 as two bytes")
        << Value(std::string(128, 'a')) << QByteArray("s\x80\x01") + QByteArray(128, 'a');
    QTest::newRow("list") << Value(ValueList{Value(true), Value()}) << QByteArray("[\x02TN");
    // A count of one entry, then the key as a one-byte string, then the value. Key and value each
    // carry their own type byte.
    QTest::newRow("map") << Value(ValueMap{{Value("k"), Value(false)}}) << QByteArray("{\x01s\x01kF");
}

void TestStandardCodec::knownBytes()
{
    QFETCH(Value, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(StandardMessageCodec::encode(value), bytes);
}

void TestStandardCodec::malformed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("empty") << QByteArray() << "end of message";
    QTest::newRow("unknown tag") << QByteArray("x") << "unknown type byte 0x78";
    QTest::newRow("truncated int32") << QByteArray("i\x01\x02", 3) << "end of message";
    QTest::newRow("truncated double") << QByteArray("d\x01", 2) << "end of message";
    // The size claims five bytes where two are left. It has to be checked against the message
    // before anything is read or copied.
    QTest::newRow("string longer than message") << QByteArray("s\x05" "ab") << "beyond the message";
    // Each size byte has its high bit set, so the number would go on past the longest size
    // allowed.
    QTest::newRow("size never ends") << QByteArray("s\x80\x80\x80\x80\x80\x80") << "size too long";
    // Four full groups of seven bits and a fifth of 7f give 2^35 - 1. The row below ends in 0f and
    // gives 2^32 - 1, which fits in 32 bits and fails only because the message is too short.
    QTest::newRow("size beyond 32 bits") << QByteArray("s\xff\xff\xff\xff\x7f") << "out of range";
    QTest::newRow("huge list count") << QByteArray("[\xff\xff\xff\xff\x0f") << "beyond the message";
    // Five entries need at least ten bytes, one for each key and each value, but only two are
    // left.
    QTest::newRow("huge map count") << QByteArray("{\x05sa") << "beyond the message";
    // Two int32 items take eight bytes and the message has four.
    QTest::newRow("int32 list short") << QByteArray("I\x02\x01\x00\x00\x00", 6) << "beyond the message";
    QTest::newRow("invalid UTF-8") << QByteArray("s\x02\xc3\x28") << "UTF-8";
    // The bytes ed a0 80 would spell U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("lone surrogate in UTF-8") << QByteArray("s\x03\xed\xa0\x80") << "UTF-8";
    QTest::newRow("trailing bytes") << QByteArray("NN") << "left after";
    QTest::newRow("list item missing") << QByteArray("[\x02T") << "beyond the message";
    // The map is complete after six bytes, with key "k" and value true. The three bytes that
    // remain cause the error.
    QTest::newRow("map value missing") << QByteArray("{\x01s\x01kTT[\x05", 9) << "left after";
}

void TestStandardCodec::malformed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, errorPart);
    const auto decoded = StandardMessageCodec::decode(bytes);
    QVERIFY(!decoded.value.has_value());
    QVERIFY2(decoded.error.contains(errorPart), qPrintable(decoded.error));
}

// Checks both sides of the limit. Exactly kMaxDepth lists inside one another must still decode,
// while 100000 must give an error and not use up the stack.
void TestStandardCodec::nestingLimit()
{
    // Builds lists of one item each, nested depth times around a null. Two bytes are spent on each
    // level, so a short message can nest very deep.
    auto nested = [](int depth) {
        QByteArray bytes;
        for (int i = 0; i < depth; ++i)
            bytes += "[\x01";
        bytes += 'N';
        return bytes;
    };
    QVERIFY(StandardMessageCodec::decode(nested(StandardMessageCodec::kMaxDepth)).value);
    const auto tooDeep = StandardMessageCodec::decode(nested(100000));
    QVERIFY(!tooDeep.value);
    QVERIFY(tooDeep.error.contains("nesting too deep"));
}

void TestStandardCodec::hugeCountsCostOnlyWhatIsDecoded_data()
{
    QTest::addColumn<char>("tag");
    QTest::addColumn<char>("filler");
    // Each container claims as many elements as there are bytes left (a map
    // entry two bytes), nested 200 deep, in a 64 KiB message.
    QTest::newRow("lists, nothing after the claims") << '[' << 'x';
    // The filler x is no type byte, so decoding stops at the first element after the claims. With
    // N the innermost container fills up, and the ones around it find nothing left.
    QTest::newRow("maps, nothing after the claims") << '{' << 'x';
    QTest::newRow("lists, innermost one full") << '[' << 'N';
    QTest::newRow("maps, innermost one full") << '{' << 'N';
}

void TestStandardCodec::hugeCountsCostOnlyWhatIsDecoded()
{
    QFETCH(char, tag);
    QFETCH(char, filler);
    constexpr qsizetype size = 64 * 1024;
    constexpr int levels = 200;
    QByteArray bytes;
    // Each round adds one type byte and three count bytes, so 200 levels take 800 bytes. The first
    // list claims 65532 elements and the last 64736; for maps the claims are half as large.
    for (int i = 0; i < levels; ++i) {
        // Three bytes of count, as every count here lies in [2^14, 2^21).
        const qsizetype left = size - bytes.size() - 4;
        const uint32_t count = uint32_t(tag == '{' ? left / 2 : left);
        bytes += tag;
        // Writes the count in groups of seven bits. For 65532 the three bytes are fc, ff and 03.
        bytes += char(0x80 | (count & 0x7f));
        bytes += char(0x80 | ((count >> 7) & 0x7f));
        bytes += char(count >> 14);
    }
    bytes += QByteArray(size - bytes.size(), filler);
    // Confirms that the claims made above match a message of exactly this size.
    QCOMPARE(bytes.size(), size);

    // Declared outside the measured call, so its result can still be checked after the counting
    // has stopped.
    StandardMessageCodec::Decoded decoded;
    const size_t allocated =
        allocatedDuring([&] { decoded = StandardMessageCodec::decode(bytes); });
    QVERIFY(!decoded.value);
    QVERIFY(!decoded.error.isEmpty());
    // At most every byte decoded into one value, in a list grown by doubling;
    // reserving what each level claims would cost about a value per byte per level.
    const size_t bound = 4 * sizeof(Value) * size_t(size) + 64 * 1024;
    // The bound is about 262000 values plus 64 KiB. Reserving what is claimed would take some
    // 65000 values on each of 200 levels, or 13 million, roughly fifty times as much.
    QVERIFY2(allocated <= bound,
             qPrintable(QStringLiteral("%1 bytes allocated, bound %2").arg(allocated).arg(bound)));
}

void TestStandardCodec::methodCall()
{
    const MethodCall call{QStringLiteral("getPlatformVersion"),
                          Value(ValueMap{{Value("a"), Value(int32_t(1))}})};
    const auto decoded = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call));
    QVERIFY(decoded);
    QCOMPARE(decoded->method, call.method);
    QCOMPARE(decoded->arguments, call.arguments);

    QString error;
    QByteArray truncated = StandardMethodCodec::encodeMethodCall(call);
    // Cuts off the last byte of the int32 inside the arguments. The name is still whole, so the
    // error has to come from the arguments.
    truncated.chop(1);
    QVERIFY(!StandardMethodCodec::decodeMethodCall(truncated, &error));
    QVERIFY(!error.isEmpty());
    // The name "m" and null arguments make a complete call. The second N is one byte too many, and
    // the call must be refused.
    QVERIFY(!StandardMethodCodec::decodeMethodCall(QByteArray("s\x01mNN"), &error));
}

void TestStandardCodec::methodCallNameNotString()
{
    QString error;
    QVERIFY(!StandardMethodCodec::decodeMethodCall(QByteArray("TN"), &error));
    QCOMPARE(error, QStringLiteral("method name is not a string"));
}

void TestStandardCodec::envelopes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The kind travels as an int, because no metatype for it is declared in this program.
    QTest::addColumn<int>("kind");
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Value>("details");
    QTest::newRow("success")
        << StandardMethodCodec::encodeSuccessEnvelope(Value("Windows 10+"))
        << int(MethodReply::Kind::Success) << Value("Windows 10+") << QString() << QString() << Value();
    QTest::newRow("success null") << StandardMethodCodec::encodeSuccessEnvelope(Value())
                                  << int(MethodReply::Kind::Success) << Value() << QString()
                                  << QString() << Value();
    QTest::newRow("error with details")
        << StandardMethodCodec::encodeErrorEnvelope("unavailable", "No engine", Value(int32_t(3)))
        << int(MethodReply::Kind::Error) << Value() << "unavailable" << "No engine" << Value(int32_t(3));
    QTest::newRow("error null message")
        << StandardMethodCodec::encodeErrorEnvelope("e", QString(), Value())
        << int(MethodReply::Kind::Error) << Value() << "e" << QString() << Value();
    // An empty reply has no envelope byte at all and stands for a method that is not implemented.
    // This is also what the channel tests see for a malformed call.
    QTest::newRow("not implemented") << QByteArray() << int(MethodReply::Kind::NotImplemented)
                                     << Value() << QString() << QString() << Value();
}

// Compares all the fields for each kind, so the ones a kind does not use must keep their empty
// defaults.
void TestStandardCodec::envelopes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(Value, value);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(Value, details);
    const MethodReply reply = StandardMethodCodec::decodeEnvelope(bytes);
    QCOMPARE(int(reply.kind), kind);
    QCOMPARE(reply.value, value);
    QCOMPARE(reply.code, code);
    QCOMPARE(reply.message, message);
    QCOMPARE(reply.details, details);
}

void TestStandardCodec::malformedEnvelope_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("unknown envelope") << QByteArray("XN");
    QTest::newRow("success without value") << QByteArray("S");
    // One value is complete after the S, so the second N has to be refused as left over.
    QTest::newRow("success trailing") << QByteArray("SNN");
    QTest::newRow("error code not string") << QByteArray("ETNN");
    // The literal is split so that the e is not read as part of \x01. The code "e" is valid, but a
    // boolean stands where the message belongs.
    QTest::newRow("error message not string") << QByteArray("Es\x01" "eTN");
    // Ends after the error code, with neither message nor details.
    QTest::newRow("error truncated") << QByteArray("Es\x01" "e");
}

// A reply that cannot be decoded must still reach the caller as an error, with a code of its own.
// It may not pass for a method that is not implemented, which only an empty reply means.
void TestStandardCodec::malformedEnvelope()
{
    QFETCH(QByteArray, bytes);
    const MethodReply reply = StandardMethodCodec::decodeEnvelope(bytes);
    QCOMPARE(int(reply.kind), int(MethodReply::Kind::Error));
    QCOMPARE(reply.code, QStringLiteral("malformed_reply"));
}

// The codec needs no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestStandardCodec)
#include "tst_standard_codec.moc"
