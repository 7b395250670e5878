#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamrin::report {

// Text for an HTML page or an SVG drawing within it: & < > " ' as character references, so
// that chip text can neither open an element nor close an attribute; bytes that are no
// UTF-8 and control characters become U+FFFD.
std::string EscapeHtml(std::string_view text);

// A number with the given decimals, "." whatever the locale; nothing as "\u2014".
std::string Fixed(std::optional<double> value, int decimals);

}  // namespace tamrin::report
