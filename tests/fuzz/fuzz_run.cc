// A whole run over random configuration, list and index bytes in a scratch
// folder.  The input is: one byte of options, then the configuration file,
// the list and the index, separated by the bytes "\xff\xfe".
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "run.h"

namespace {

void put(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the run opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), std::streamsize(bytes.size()));
}

// Made on the first call and reused for the life of the process, so each input must overwrite or
// remove what the last one left.
std::string folder() {
  static std::string dir = [] {
    char pattern[] = "/tmp/korvane-fuzz-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) {
    return 0;
  }
  static std::FILE* sink = std::fopen("/dev/null", "w");
  platform::set_out(sink);
  platform::set_err(sink);
  // Each key asked for is y, so no prompt waits for a keyboard.
  platform::set_key_source([](bool) { return int('y'); });

  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> parts;
  size_t pos = 0;
  // At most two separators count; later ones stay in the third part. Input with none is all
  // configuration, and resize() below adds an empty list and index.
  while (parts.size() < 2) {
    size_t sep = input.find("\xff\xfe", pos);
    if (sep == std::string::npos) {
      break;
    }
    parts.push_back(input.substr(pos, sep - pos));
    pos = sep + 2;
  }
  parts.push_back(input.substr(pos));
  parts.resize(3);

  std::string dir = folder();
  std::string dat = dir + "/SYSMSG.DAT";
  put(dat, parts[0]);
  put(dir + "/FIDONET.NA", parts[1]);
  put(dir + "/SYSMSG.IDX", parts[2]);
  // A Squish list left by an earlier input would otherwise carry over and make the result depend
  // on the order of inputs.
  std::remove((dir + "/SQUISH.CFG").c_str());

  uint8_t o = data[0];
  std::vector<std::string> args = {"korvane", "-c" + dat};
  if (o & 1)
    args.push_back("-d" + dir + "/fidonet.na");
  if (o & 2)
    args.push_back("-q");
  if (o & 4)
    args.push_back("-rN");
  if (o & 8)
    args.push_back("-f");
  if (o & 16)
    args.push_back("-s" + dir + "/SQUISH.CFG");
  if (o & 32)
    args.push_back("-gpa");
  if (o & 64)
    args.push_back("-aGENERAL");
  // Needs bits 0 and 6 together, so -b comes only along with -d and -a: 0x41 adds it, 0x40 does
  // not.
  if ((o & 65) == 65)
    args.push_back("-b");
  if (o & 128)
    args.push_back("-oOrigin");
  std::vector<const char*> argv;
  for (const std::string& a : args) {
    argv.push_back(a.c_str());
  }
  int status =
      run_korvane(int(argv.size()), argv.data(), platform::system_env());
  if (status < 0 || status > 2) {
    __builtin_trap();
  }
  struct stat st;
  if (stat(dat.c_str(), &st) != 0 || size_t(st.st_size) != parts[0].size()) {
    __builtin_trap();  // the configuration file never changes size
  }
  return 0;
}
