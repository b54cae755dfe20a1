// Command-line entry point of Ardix.
//
// Until the conversion road exists the program reports its version and which
// engine layers this build contains.

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kProductName = "Ardix";
constexpr const char *kProductVersion = "0.1.0";

void printVersion() {
  std::printf("%s %s\n", kProductName, kProductVersion);
  std::printf("Engine layers in this build: foundation\n");
}

}  // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-convertToIDML") == 0) {
      std::fprintf(stderr, "%s: conversion to IDML is not available in this build yet\n",
                   kProductName);
      printVersion();
      return 0;
    }
  }
  printVersion();
  return 0;
}
