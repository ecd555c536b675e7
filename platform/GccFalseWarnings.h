// g++ 12 at -O3 reports warnings inside the standard library that describe no real fault: it
// judges an inlined memcpy of std::string on sizes no string can have. The places where our code
// meets them are bracketed by these macros, which silence exactly that warning there and nothing
// else; other compilers and other g++ versions see nothing.
//
//   -Wrestrict: a one-character string literal put into or before a std::string ("*" + text,
//   text = "S"), g++ bug 105329.
//   -Wstringop-overread: the three-way comparison of two byte vectors, whose memcmp is judged on
//   a length no vector can have.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define VANTREL_GCC12_FALSE_WARNING_BEGIN(warning) \
    _Pragma("GCC diagnostic push") _Pragma(VANTREL_GCC12_STRINGIFY(GCC diagnostic ignored warning))
#define VANTREL_GCC12_FALSE_WARNING_END _Pragma("GCC diagnostic pop")
#define VANTREL_GCC12_STRINGIFY(x) #x
#else
#define VANTREL_GCC12_FALSE_WARNING_BEGIN(warning)
#define VANTREL_GCC12_FALSE_WARNING_END
#endif
