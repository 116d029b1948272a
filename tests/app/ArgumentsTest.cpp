/*
 * Checks parseArguments with two tables: accepted command lines give their request and an empty
 * problem, refused ones give badArguments and the exact message.
 */
#include "app/Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vostra {
namespace {

TEST(Arguments, EachOptionAloneIsItsRequestAndNothingIsARun) {
  struct Case {
    std::vector<std::string_view> arguments;
    Request request;
  };
  const Case cases[] = {
      {{}, Request::run},
      {{"--help"}, Request::help},
      {{"--version"}, Request::version},
      {{"--list-ports"}, Request::listPorts},
  };
  for (const Case& c : cases) {
    ParsedArguments parsed = parseArguments(c.arguments);
    // The run case has no first argument, so reading element 0 for the failure text would be out
    // of range.
    EXPECT_EQ(parsed.request, c.request) << (c.arguments.empty() ? "(none)" : c.arguments[0]);
    EXPECT_EQ(parsed.problem, "");
  }
}

TEST(Arguments, ABadCommandLineNamesTheArgumentThatMakesItBad) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string problem;
  };
  // The first argument decides the message. Unless it is a known option it is reported as unknown,
  // even with --help behind it; after a known option the second argument is unexpected, even when
  // it repeats the first.
  const Case cases[] = {
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"COM2:"}, "unknown argument 'COM2:'"},
      {{"-h"}, "unknown argument '-h'"},
      {{""}, "unknown argument ''"},
      {{"--help=yes"}, "unknown argument '--help=yes'"},
      {{"--bogus", "--help"}, "unknown argument '--bogus'"},
      {{"--list-ports", "COM1:"}, "unexpected argument 'COM1:' after '--list-ports'"},
      {{"--help", "--version"}, "unexpected argument '--version' after '--help'"},
      {{"--version", "--version"}, "unexpected argument '--version' after '--version'"},
  };
  for (const Case& c : cases) {
    ParsedArguments parsed = parseArguments(c.arguments);
    EXPECT_EQ(parsed.request, Request::badArguments) << c.problem;
    EXPECT_EQ(parsed.problem, c.problem);
  }
}

}  // namespace
}  // namespace vostra
