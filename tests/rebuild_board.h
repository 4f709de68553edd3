// What the tests of the index and the Squish list rebuilt at the end of a
// whole run share (rebuild_test.cc, rebuild_posix_test.cc).
#pragma once

#include <string>
#include <vector>

#include "fault_env.h"
#include "run.h"
#include "test_util.h"

namespace {

// Three areas: an echo with -$, a local area, and one left out of the list.
struct Board {
  TempDir dir;
  std::string config_bytes;
  Board() {
    RecordFields a;
    a.tag = "fidonet.ecu";
    a.base_path = "d:\\msg\\ecu";
    a.area_attributes = 0x41;
    a.qwk_tag = "ECU";
    a.read_level = 0x40;
    a.area_number = 1;
    RecordFields b;
    b.tag = "LOCAL";
    b.base_path = "msg/local";
    b.area_number = 2;
    RecordFields c;
    c.tag = "HIDDEN";
    c.base_path = "msg/hidden";
    c.extra_attributes = 0x02;
    c.area_number = 3;
    config_bytes =
        records_bytes({make_record(a), make_record(b), make_record(c)}) +
        "tail";
    write_file(dir.file("SYSMSG.DAT"), config_bytes);
  }
  // The whole run, answered y; what it printed after the prompt, and its
  // diagnostics in *errors.
  std::string run(const std::vector<std::string>& args, int* status,
                  FaultEnv& env, std::string* errors = nullptr) {
    std::vector<const char*> argv = {"korvane"};
    for (const std::string& a : args) {
      argv.push_back(a.c_str());
    }
    ScriptedKeys keys("y");
    CapturedOutput out;
    *status = run_korvane(int(argv.size()), argv.data(), env);
    std::string text = out.text();
    if (errors) {
      *errors = out.errors();
    }
    size_t prompt = text.find("continue? \n");
    return prompt == std::string::npos
               ? "<no prompt>" + text + "<errors>" + out.errors()
               : text.substr(prompt + 11);
  }
};

// A list from an earlier run: -s replaces only a file of such lines.
const std::string kOldList = "EchoArea OLD MSG\\OLD \r\n";
const std::string kSquishLines =
    "EchoArea FIDONET.ECU D:\\MSG\\ECU -$\r\nLocalArea LOCAL MSG/LOCAL \r\n";

}  // namespace
