// What the command line, the summary and the messages know of an area-list
// format: its option, its names and its further options.  Each format's
// row in export/area_list.h holds one of these; the driver hands the rows'
// to the command line, which never sees export/.
#pragma once

#include <string>
#include <vector>

#include "base/problem.h"

// A further option of one format, as given: "--drive D=/srv/lora/d".
struct FurtherValue {
  std::string option;  // as the row names it
  std::string value;   // as typed
  bool missing;        // no value joined to it, and no word after it
};

struct AreaListOption {
  // Its file's option: one letter after a dash ("-s"), which is taken in
  // either case, or a long option ("--name"), given as --name=FILE or
  // --name FILE.
  const char* option;
  const char* label;         // in the summary: "  Squish.Cfg (-s)"
  const char* noun;          // in messages: "Squish area list"
  const char* preview_noun;  // in the preview and the count: "Squish list"
  // Its own further options, long ones, each taking a value.
  std::vector<const char*> further;
  // Checks its further options' values against its file's name as typed
  // ("" when its option was not given); null when it has none.
  Problem (*check)(const std::string& path,
                   const std::vector<FurtherValue>& given) = nullptr;
  // Whether the summary shows its line when it is not given ("[Not
  // Used]"), as it always has the Squish list's.
  bool shown_unused = false;
};
