// Names for the rows of a parameterised table, made from each row's own
// description, so that a failing row says which one it is.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace fifteen::test {

// "r under the title, again" becomes "RUnderTheTitleAgain": the letters and
// digits of each word, the word's first one in upper case.
inline std::string RowName(std::string_view what) {
    std::string name;
    bool wordStart = true;
    for (const char c : what) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
        wordStart = false;
    }
    return name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for rows with a `what`.
struct RowNameFromWhat {
    template <class ParamInfo> std::string operator()(const ParamInfo& info) const {
        return RowName(info.param.what);
    }
};

} // namespace fifteen::test
