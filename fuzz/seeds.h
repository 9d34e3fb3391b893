// The seed corpus: a few host scripts that fly what users and hosts do, from
// which the fuzzer starts. fuzz/corpus/ holds them as written by
// `vantorel_contract_fuzzer --write-seeds=fuzz/corpus` (scripts/fuzz --seeds).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::fuzz {

struct Seed {
  std::string name;  // the file name in the corpus
  std::vector<std::uint8_t> bytes;
};

std::vector<Seed> Seeds();

}  // namespace vantorel::fuzz
