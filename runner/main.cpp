// vantorel-host: loads a plug-in file in the stand-in host and reports what
// it tells the host about itself.
#include <cstdio>
#include <string>

#include "host/stand_in_host.h"

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : VANTOREL_DEFAULT_PLUGIN;
  standin::StandInHost host;
  try {
    host.Boot(path);
  } catch (const standin::PluginLoadError& error) {
    std::fprintf(stderr, "vantorel-host: %s\n", error.what());
    return 2;
  }
  const vantorel::PluginInfo& info = host.info();
  std::printf("plug-in    %s\n", path.c_str());
  std::printf("name       %s\n", info.name);
  std::printf("version    %s\n", info.version);
  std::printf("copyright  %s\n", info.copyright);
  std::printf("author     %s\n", info.author);
  std::printf("e-mail     %s\n", info.email);
  std::printf("number     %d\n", info.number);
  std::printf("SDK        %d\n", host.GetSdkVersion());
  host.Unload();
  for (const std::string& violation : host.violations()) {
    std::printf("violation  %s\n", violation.c_str());
  }
  return host.violations().empty() ? 0 : 1;
}
