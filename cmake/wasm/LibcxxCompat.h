// Included before every C++ unit of the WebAssembly build. Debian's emscripten (3.1.6) comes with libc++ 13, which
// lacks three C++20/17 library parts the code uses: std::bit_cast, std::jthread and std::from_chars for double. Each
// is supplied here only while the library lacks it (by its feature macro), in the way the standard specifies it for
// the uses this code makes; a newer emscripten's libc++ makes this header do nothing.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(From const& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif

#if !defined(__cpp_lib_jthread)
#include <thread>
#include <utility>
namespace std {
/// A thread joined when destroyed (without the stop token, which nothing here uses).
class jthread {
public:
    jthread() noexcept = default;
    template <class F, class... Args>
        requires(!is_same_v<remove_cvref_t<F>, jthread>)
    explicit jthread(F&& f, Args&&... args) : thread_(std::forward<F>(f), std::forward<Args>(args)...)
    {
    }
    jthread(jthread&&) noexcept = default;
    jthread& operator=(jthread&& other) noexcept
    {
        if (this != &other) {
            join_if_joinable();
            thread_ = std::move(other.thread_);
        }
        return *this;
    }
    ~jthread() { join_if_joinable(); }
    [[nodiscard]] bool joinable() const noexcept { return thread_.joinable(); }
    void join() { thread_.join(); }
    void detach() { thread_.detach(); }
    [[nodiscard]] thread::id get_id() const noexcept { return thread_.get_id(); }
    [[nodiscard]] static unsigned hardware_concurrency() noexcept { return thread::hardware_concurrency(); }

private:
    void join_if_joinable()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    thread thread_;
};
} // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
namespace std {
/// from_chars for double through strtod, which the C library (musl) rounds correctly, as from_chars must: the same
/// text gives the same double as natively. Like from_chars it takes no leading space or '+', reads hexadecimal digits
/// only for chars_format::hex, and leaves `value` as it was when nothing matches or the number is out of range (a
/// result that underflows to a subnormal is a value, as from_chars gives it).
inline from_chars_result from_chars(char const* first, char const* last, double& value,
                                    chars_format format = chars_format::general)
{
    if (first == last || *first == '+' || *first == ' ' || (*first >= '\t' && *first <= '\r')) {
        return {first, errc::invalid_argument};
    }
    // strtod reads a hexadecimal "0x..." that from_chars in the other formats reads as the number 0.
    char const* digits = *first == '-' ? first + 1 : first;
    bool const hexPrefix = last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (format != chars_format::hex && hexPrefix) {
        value = *first == '-' ? -0.0 : 0.0;
        return {digits + 1, errc{}};
    }
    string text(first, last);
    if (format == chars_format::hex && !hexPrefix) {
        text.insert(static_cast<size_t>(digits - first), "0x");
    }
    char* end = nullptr;
    int const saved = errno;
    errno = 0;
    double const result = strtod(text.c_str(), &end);
    bool const outOfRange = errno == ERANGE && (result == 0.0 || isinf(result));
    errno = saved;
    auto consumed = end - text.c_str();
    if (format == chars_format::hex && !hexPrefix) {
        consumed = consumed >= 2 ? consumed - 2 : 0;
    }
    if (consumed == 0) {
        return {first, errc::invalid_argument};
    }
    if (outOfRange) {
        return {first + consumed, errc::result_out_of_range};
    }
    value = result;
    return {first + consumed, errc{}};
}
} // namespace std
#endif
