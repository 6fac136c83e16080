// Seed programs: each is run as PROGRAM CORPUS_ROOT and writes the seeds of
// its targets into CORPUS_ROOT/<target>/. Failures exit the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline void WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// CORPUS_ROOT from the command line; exits with a usage line when it is missing.
inline std::string SeedRoot(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_ROOT\n", argv[0]);
    std::exit(2);
  }
  return argv[1];
}

// The corpus folder of one target, created.
inline std::string SeedFolder(const std::string& root, const char* target) {
  const std::string folder = root + "/" + target;
  std::filesystem::create_directories(folder);
  return folder;
}
