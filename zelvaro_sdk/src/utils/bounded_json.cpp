#include "utils/bounded_json.h"

namespace zel {

namespace {
// Reads the text without building anything and stops at the first container
// that opens at maxDepth or deeper. (The parser's own callback could tell the
// depth too, but with a callback every object that closes makes the parser
// walk its whole parent list again: a list of many objects costs the square
// of its length.)
class DepthCheck : public nlohmann::json_sax<Json>
{
public:
    explicit DepthCheck(int maxDepth)
        : m_maxDepth(maxDepth)
    {}
    bool tooDeep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool key(string_t &) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

private:
    bool open()
    {
        // The outermost container is at depth 0.
        if (m_depth >= m_maxDepth) {
            tooDeep = true;
            return false;
        }
        ++m_depth;
        return true;
    }
    bool close()
    {
        --m_depth;
        return true;
    }
    int m_maxDepth;
    int m_depth = 0;
};
} // namespace

Json parseJsonBounded(std::string_view text, int maxDepth)
{
    DepthCheck check(maxDepth);
    if (!Json::sax_parse(text.begin(), text.end(), &check) || check.tooDeep)
        return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace zel
