// script_names.h — names in the scripts a broadcaster puts on air beyond Latin, for the text
// tests: Arabic, Hebrew, Devanagari, Japanese, Chinese, Korean, Thai.
#pragma once

namespace hvtest {

inline constexpr const char* kScriptNames[] = {
        "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", // Arabic
        "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",                         // Hebrew
        "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E", // Devanagari
        "\u6771\u4EAC \u30C6\u30EC\u30D3",                                           // Japanese
        "\u5317\u4EAC\u65B0\u95FB",                                                  // Chinese
        "\uB274\uC2A4",                                                              // Korean
        "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35",                                      // Thai
};

} // namespace hvtest
