// The airport database reader on a whole airport file: the wall and
// processor time of one read and the process's peak memory after it.
//
//   vantorel_bench_airports [FILE]
//
// FILE defaults to the airport file of Debian's flightgear-data-base package;
// with no file there the program says so and exits 0 (nothing to time).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "airports/airport_database.h"
#include "airports/airport_places.h"

namespace {

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : airports::kPackagedAirportFile;
  if (argc == 1 && !std::filesystem::exists(path)) {
    std::printf("no airport file at %s (Debian's flightgear-data-base installs one): skipped\n",
                path.c_str());
    return 0;
  }
  long before = PeakKilobytes();
  auto wall = std::chrono::steady_clock::now();
  double processor = ProcessorSeconds();
  try {
    airports::AirportDatabase database = airports::ReadAirportDatabase(path);
    double readProcessor = ProcessorSeconds() - processor;
    double readWall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    long readPeak = PeakKilobytes();
    std::size_t runways = 0;
    for (const airports::AirportRecord& airport : database.airports)
      runways += airport.runways.size();
    auto indexStart = std::chrono::steady_clock::now();
    airports::NeighbourIndex index(database);
    double indexWall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - indexStart).count();
    std::printf("file        %s (format version %d)\n", path.c_str(), database.version);
    std::printf("airports    %zu, land runways %zu\n", database.airports.size(), runways);
    std::printf("read        %.3f s wall, %.3f s processor\n", readWall, readProcessor);
    std::printf("peak memory %ld KiB after the read (%ld KiB before it)\n", readPeak, before);
    std::printf("index       %.3f s wall, peak memory %ld KiB after it\n", indexWall,
                PeakKilobytes());
  } catch (const airports::AirportDatabaseError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
