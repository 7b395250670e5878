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

// What the console's pages share of their style: A4, the text, tables and drawings (Svg's
// classes); each page adds its own rules after it.
inline constexpr std::string_view kPageStyle = R"(
@page { size: A4; margin: 12mm; }
* { box-sizing: border-box; }
body { font-family: sans-serif; color: #111; margin: 1.5em auto; max-width: 1100px;
       padding: 0 1em; line-height: 1.35; }
h1 { font-size: 1.5em; margin: 0 0 .3em; }
h2 { font-size: 1.15em; margin: 1.2em 0 .4em; border-bottom: 1px solid #bbb; }
table { border-collapse: collapse; }
td, th { padding: .15em .5em; text-align: left; vertical-align: top; }
svg { display: block; width: 100%; height: auto; }
svg text { font-family: sans-serif; }
.grid line { stroke: #e3e3e3; stroke-width: 1; }
.frame { fill: none; stroke: #777; stroke-width: 1; }
.tick { font-size: 11px; fill: #444; }
.axis { font-size: 13px; fill: #222; }
)";

}  // namespace tamrin::report
