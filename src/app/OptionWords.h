#pragma once

#include <string>
#include <vector>

namespace tamrin::app {

// The command line with "--name=value" as the two words "--name" "value", so that both
// forms of an option with a value work alike.
inline std::vector<std::string> SplitOptionValues(const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  words.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    if (argument.starts_with("--") && equals != std::string::npos) {
      words.push_back(argument.substr(0, equals));
      words.push_back(argument.substr(equals + 1));
    } else {
      words.push_back(argument);
    }
  }
  return words;
}

}  // namespace tamrin::app
