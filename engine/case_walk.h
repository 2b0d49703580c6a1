#pragma once

#include "engine/case_mapping.h"
#include "engine/case_modes.h"

#include <QtGlobal>

#include <type_traits>

namespace lettrova {

// How a mode walks a text: whether the first character is upper-cased, and whether the
// character after a given one is. Shared by the byte converters of every encoding.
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

// Sentence case is lower case with an upper-case first character, which lets it use the
// fast paths of lower case.
template <CaseMode Mode> struct WalkOf {
    static constexpr CaseMode kMode = Mode == CaseMode::Sentence ? CaseMode::Lower : Mode;
};

// Calls `action` with the mode as a compile-time constant (std::integral_constant).
template <typename Action> decltype(auto) WithMode(CaseMode mode, Action &&action) {
    switch (mode) {
    case CaseMode::Upper:
        return action(std::integral_constant<CaseMode, CaseMode::Upper>());
    case CaseMode::Lower:
        return action(std::integral_constant<CaseMode, CaseMode::Lower>());
    case CaseMode::Proper:
        return action(std::integral_constant<CaseMode, CaseMode::Proper>());
    case CaseMode::Sentence:
        return action(std::integral_constant<CaseMode, CaseMode::Sentence>());
    }
    Q_UNREACHABLE();
}

} // namespace lettrova
