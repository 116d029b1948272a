#pragma once
// The command line of vostra-util: nothing, or one of --help, --version and --list-ports.

#include <string>
#include <string_view>
#include <vector>

namespace vostra {

enum class Request { run, help, version, listPorts, badArguments };

struct ParsedArguments {
  Request request = Request::run;
  std::string problem;  // badArguments: what is wrong, naming the argument
};

// `arguments` without the program's name.
ParsedArguments parseArguments(const std::vector<std::string_view>& arguments);

}  // namespace vostra
