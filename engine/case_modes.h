#pragma once

namespace lettrova {

// The four case modes, in the order the case-mode box lists them.
enum class CaseMode { Upper, Lower, Proper, Sentence };

} // namespace lettrova
