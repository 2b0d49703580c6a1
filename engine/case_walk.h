#pragma once

#include "engine/case_mapping.h"
#include "engine/case_modes.h"

namespace lettrova {

// How a mode walks a text: whether the first character is upper-cased, and whether the
// character after a given one is. Shared by the byte converters and the QString functions.
template <CaseMode Mode> struct CaseWalk {
    static constexpr bool kUpperFirst = Mode != CaseMode::Lower;
    // True when every character gets the same mapping, whatever comes before it.
    static constexpr bool kUniform = Mode == CaseMode::Upper || Mode == CaseMode::Lower;
    static constexpr bool upperAfter(char32_t code) {
        if constexpr (Mode == CaseMode::Upper) {
            return true;
        } else if constexpr (Mode == CaseMode::Proper) {
            return IsWordSeparator(code);
        } else {
            (void)code;
            return false;
        }
    }
};

} // namespace lettrova
