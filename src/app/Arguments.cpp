/*
 * Turns the argument list into one request by matching the first argument exactly against a table.
 * A second argument makes even a known option badArguments, with both texts quoted in the problem.
 */
#include "app/Arguments.h"

namespace vostra {
namespace {

struct Option {
  std::string_view name;
  Request request;
};

constexpr Option kOptions[] = {
    {"--help", Request::help}, {"--version", Request::version}, {"--list-ports", Request::listPorts}};

std::string quoted(std::string_view argument) { return "'" + std::string(argument) + "'"; }

}  // namespace

ParsedArguments parseArguments(const std::vector<std::string_view>& arguments) {
  // The default-constructed result is the run request with an empty problem.
  if (arguments.empty()) return {};
  for (const Option& option : kOptions) {
    if (arguments[0] != option.name) continue;
    if (arguments.size() == 1) return {option.request, {}};
    return {Request::badArguments, "unexpected argument " + quoted(arguments[1]) + " after " + quoted(option.name)};
  }
  return {Request::badArguments, "unknown argument " + quoted(arguments[0])};
}

}  // namespace vostra
