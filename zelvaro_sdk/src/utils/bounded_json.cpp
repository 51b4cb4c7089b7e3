#include "utils/bounded_json.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zel {

namespace {

// The keys come from outside: a hash an input could be built to collide
// (every key in one chain) would make reading quadratic again. SipHash-1-3
// with a key drawn once per process does not let that be arranged.
struct HashKey
{
    std::uint64_t k0;
    std::uint64_t k1;
};

const HashKey &hashKey()
{
    static const HashKey key = [] {
        std::random_device device;
        const auto draw = [&device] {
            return (std::uint64_t(device()) << 32) ^ std::uint64_t(device());
        };
        return HashKey{draw(), draw()};
    }();
    return key;
}

inline std::uint64_t rotl(std::uint64_t x, int b)
{
    return (x << b) | (x >> (64 - b));
}

inline void sipRound(std::uint64_t &v0, std::uint64_t &v1, std::uint64_t &v2, std::uint64_t &v3)
{
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
}

std::uint64_t keyHash(const std::string &text)
{
    const HashKey &key = hashKey();
    std::uint64_t v0 = 0x736f6d6570736575ULL ^ key.k0;
    std::uint64_t v1 = 0x646f72616e646f6dULL ^ key.k1;
    std::uint64_t v2 = 0x6c7967656e657261ULL ^ key.k0;
    std::uint64_t v3 = 0x7465646279746573ULL ^ key.k1;
    const std::size_t length = text.size();
    const std::size_t whole = length - length % 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t m;
        std::memcpy(&m, text.data() + i, 8);
        v3 ^= m;
        sipRound(v0, v1, v2, v3);
        v0 ^= m;
    }
    std::uint64_t last = std::uint64_t(length) << 56;
    for (std::size_t i = whole; i < length; ++i)
        last |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * (i - whole));
    v3 ^= last;
    sipRound(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    sipRound(v0, v1, v2, v3);
    sipRound(v0, v1, v2, v3);
    sipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

// Builds the value from the parser's events, one open container per frame.
//
// nlohmann's own builders are slow on outside input in two ways: with a
// callback, every container that ends makes the parser scan its parent for
// discarded members (quadratic in the length of one list), and an ordered
// object finds a member by scanning its vector, so adding n members costs n²
// comparisons. Here a list's items go straight to its vector, and an object's
// members wait in a plain vector (a key that can move, so growing it moves
// members instead of copying them, which would recurse into deep values)
// beside a hash table of their indexes; the object is made once, at its end,
// with room for exactly its members.
//
// A repeated key keeps its first place and takes the last value, as the plain
// parser does.
class BoundedBuilder
{
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit BoundedBuilder(int maxDepth)
        : m_maxDepth(maxDepth)
    {}

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool val) { return put(Json(val)); }
    bool number_integer(number_integer_t val) { return put(Json(val)); }
    bool number_unsigned(number_unsigned_t val) { return put(Json(val)); }
    bool number_float(number_float_t val, const string_t &) { return put(Json(val)); }
    bool string(string_t &val) { return put(Json(std::move(val))); }
    bool binary(binary_t &val) { return put(Json::binary(std::move(val))); }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }

    bool key(string_t &val)
    {
        m_open.back().target = m_open.back().place(val);
        return true;
    }

    bool end_object()
    {
        Frame &frame = m_open.back();
        Json object(Json::value_t::object);
        auto &members = object.get_ref<Json::object_t &>();
        members.reserve(frame.members.size());
        for (auto &member : frame.members)
            members.emplace_back(std::move(member.first), std::move(member.second));
        return close(std::move(object));
    }

    bool end_array()
    {
        Json list(Json::value_t::array);
        list.get_ref<Json::array_t &>() = std::move(m_open.back().items);
        return close(std::move(list));
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        return false;
    }

    Json take() { return std::move(m_result); }

private:
    struct Frame
    {
        // Objects of a few members are searched directly; past this, by hash.
        static constexpr std::size_t kScanLimit = 16;
        static constexpr std::size_t kEmpty = std::size_t(-1);
        struct Slot
        {
            std::uint64_t hash = 0;
            std::size_t index = kEmpty;
        };

        bool isObject = false;
        std::vector<std::pair<std::string, Json>> members;
        // Open addressing over members' indexes, at most half full.
        std::vector<Slot> slots;
        std::vector<Json> items;
        std::size_t target = 0; // the member the next value belongs to

        // The index of key's member, added (with a null value) when new.
        std::size_t place(std::string &key)
        {
            if (members.size() < kScanLimit) {
                for (std::size_t i = 0; i < members.size(); ++i)
                    if (members[i].first == key)
                        return i;
                members.emplace_back(std::move(key), Json());
                return members.size() - 1;
            }
            if ((members.size() + 1) * 2 > slots.size())
                rehash(std::max<std::size_t>(slots.size() * 2, 4 * kScanLimit));
            const std::uint64_t hash = keyHash(key);
            const std::size_t mask = slots.size() - 1;
            for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
                Slot &slot = slots[i];
                if (slot.index == kEmpty) {
                    slot = {hash, members.size()};
                    members.emplace_back(std::move(key), Json());
                    return slot.index;
                }
                if (slot.hash == hash && members[slot.index].first == key)
                    return slot.index;
            }
        }

        void rehash(std::size_t size)
        {
            slots.assign(size, Slot{});
            const std::size_t mask = size - 1;
            for (std::size_t index = 0; index < members.size(); ++index) {
                const std::uint64_t hash = keyHash(members[index].first);
                std::size_t i = std::size_t(hash) & mask;
                while (slots[i].index != kEmpty)
                    i = (i + 1) & mask;
                slots[i] = {hash, index};
            }
        }
    };

    bool open(bool isObject)
    {
        if (int(m_open.size()) >= m_maxDepth)
            return false;
        m_open.emplace_back();
        m_open.back().isObject = isObject;
        return true;
    }

    bool close(Json value)
    {
        m_open.pop_back();
        return put(std::move(value));
    }

    bool put(Json value)
    {
        if (m_open.empty()) {
            m_result = std::move(value);
            return true;
        }
        Frame &frame = m_open.back();
        if (frame.isObject)
            frame.members[frame.target].second = std::move(value);
        else
            frame.items.push_back(std::move(value));
        return true;
    }

    const int m_maxDepth;
    // A deque: opening a frame never moves the frames already open.
    std::deque<Frame> m_open;
    Json m_result;
};

} // namespace

Json parseJsonBounded(std::string_view text, int maxDepth, std::size_t maxBytes)
{
    if (text.size() > maxBytes)
        return Json(Json::value_t::discarded);
    BoundedBuilder builder(maxDepth);
    if (!Json::sax_parse(text.begin(), text.end(), &builder))
        return Json(Json::value_t::discarded);
    return builder.take();
}

} // namespace zel
