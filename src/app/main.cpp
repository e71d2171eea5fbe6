/*
 * Passes the arguments, source folder and executable path to RunCli, whose result becomes the exit
 * code.
 */
#include <iostream>

#include "app/Cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  pc::CliEnvironment env;
  env.sourceDir = PC_SOURCE_DIR;
  std::error_code ec;
  env.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) env.executable = argv[0];
  return pc::RunCli(args, std::cout, std::cerr, env);
}
