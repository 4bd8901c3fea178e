/*
 * Asks the operating system about physical memory, peak resident memory and the address space
 * limit, sets that limit, and converts memory sizes between text and byte counts. The functions
 * share no state and can be called in any order. Where the system gives no answer, the queries
 * return 0 rather than an error, so a caller has to treat 0 as unknown or unlimited, not as an
 * amount.
 */
#include "Ifc/Memory/MemoryBudget.h"

#include <cerrno>
#include <cstring>
#include <limits>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <unistd.h>
#define ZET_MEMORY_POSIX 1
#endif

namespace zet::ifc {

std::uint64_t physicalMemory()
{
#if defined(ZET_MEMORY_POSIX) && defined(_SC_PHYS_PAGES)
    long const pages = ::sysconf(_SC_PHYS_PAGES);
    long const pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 for a value it can't give, so both must be positive before the casts to
    // unsigned. The product is formed in 64 bits because long may be narrower.
    if (pages > 0 && pageSize > 0) {
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
#endif
    return 0;
}

std::uint64_t peakResidentMemory()
{
#ifdef ZET_MEMORY_POSIX
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) == 0 && usage.ru_maxrss > 0) {
#ifdef __APPLE__
        return static_cast<std::uint64_t>(usage.ru_maxrss); // bytes there
#else
        return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024; // KiB
#endif
    }
#endif
    return 0;
}

// Reads digits, an optional point with decimals, then takes all remaining text as the unit, so a
// space or trailing character makes the size absent.
std::optional<std::uint64_t> parseMemorySize(std::string_view text)
{
    // A whole part and up to nine decimals, kept exact as integers.
    std::size_t i = 0;
    std::uint64_t whole = 0;
    std::uint64_t fraction = 0;
    std::uint64_t fractionScale = 1;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) {
        auto const digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently:
        // 18446744073709551615 still passes, one more is refused.
        if (whole > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        whole = whole * 10 + digit;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) {
            // Decimals past the ninth are read but dropped, which keeps fraction below 1e9 and the
            // products further down within 64 bits.
            if (fractionScale < 1'000'000'000) {
                fraction = fraction * 10 + static_cast<std::uint64_t>(text[i] - '0');
                fractionScale *= 10;
            }
        }
    }
    // Digits on either side of the point are enough: "5." and ".5G" are read, "." and "G" are not.
    if (!digits) {
        return std::nullopt;
    }
    std::string unit;
    for (char c : text.substr(i)) {
        unit += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    struct Suffix {
        std::string_view letter;
        unsigned shift;
    };
    static constexpr Suffix suffixes[] = {{"", 0}, {"k", 10}, {"m", 20}, {"g", 30}, {"t", 40}};
    std::optional<unsigned> shift;
    if (unit.empty() || unit == "b") {
        shift = 0;
    }
    for (Suffix const& suffix : suffixes) {
        if (!suffix.letter.empty() && (unit == suffix.letter || unit == std::string(suffix.letter) + "b" ||
                                       unit == std::string(suffix.letter) + "ib")) {
            shift = suffix.shift;
        }
    }
    if (!shift) {
        return std::nullopt;
    }
    // Refuses a whole part whose top bits the shift would push out; with G (shift 30) the largest
    // accepted is 2^34 - 1.
    if (*shift > 0 && whole > (std::numeric_limits<std::uint64_t>::max() >> *shift)) {
        return std::nullopt;
    }
    std::uint64_t const unitBytes = std::uint64_t{1} << *shift;
    // fraction < fractionScale <= 1e9 and unitBytes <= 2^40: the product stays below 2^70 only for T; split it.
    std::uint64_t const part =
        fraction * (unitBytes >> 10) / fractionScale * 1024 + fraction * (unitBytes & 1023) / fractionScale;
    // For "1.5G", part is 5 * 2^20 / 10 * 1024 = 536870912, giving 1610612736 bytes in all. The
    // addition can still wrap, which shows as a sum below its first term.
    std::uint64_t const bytes = (whole << *shift) + part;
    if (bytes < (whole << *shift) || bytes == 0) {
        return std::nullopt;
    }
    return bytes;
}

std::string describeMemorySize(std::uint64_t bytes)
{
    static constexpr char const* units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    std::size_t unit = 0;
    double value = static_cast<double>(bytes);
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    // One decimal below ten units, none above: "1.5 GiB", "640 MiB".
    auto const tenths = static_cast<std::uint64_t>(value * 10.0 + 0.5);
    // The decimal is left out when it rounds to zero: 2.04 GiB gives tenths 20 and prints "2 GiB".
    // Plain bytes never carry one.
    std::string number = value < 10.0 && unit > 0 && tenths % 10 != 0
                             ? std::to_string(tenths / 10) + "." + std::to_string(tenths % 10)
                             : std::to_string(static_cast<std::uint64_t>(value + 0.5));
    return number + " " + units[unit];
}

std::uint64_t addressSpaceCap()
{
#ifdef ZET_MEMORY_POSIX
    rlimit limit{};
    // Reads the soft limit, the one the system enforces; RLIM_INFINITY means no cap and falls
    // through to 0.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        return static_cast<std::uint64_t>(limit.rlim_cur);
    }
#endif
    return 0;
}

bool capAddressSpace(std::uint64_t bytes, std::string& error)
{
#ifdef ZET_MEMORY_POSIX
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) {
        error = std::strerror(errno);
        return false;
    }
    auto const wanted = static_cast<rlim_t>(bytes);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= wanted) {
        return true; // a lower cap is already in force
    }
    // Only the soft limit changes. It may not exceed the hard one, so a lower hard limit replaces
    // the wanted value and the call still answers true with a tighter cap than asked for.
    limit.rlim_cur = limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted ? limit.rlim_max : wanted;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
#else
    (void)bytes;
    error = "this system has no address space cap";
    return false;
#endif
}

} // namespace zet::ifc
