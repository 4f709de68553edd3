// A reason for stopping or a problem to report, as a value: the phases
// return it and the report (src/report.cc) turns it into its message.
#pragma once

#include <string>

enum class Msg {
  kNone,
  // The command line.
  kNotRecognized,    // a: the argument
  kNothingDone,
  kNeedsFileName,    // a: the option's name
  kGivenTwice,       // a: the option's name, b and c: two values
  kNoConfig,
  kListingRefuses,   // a: the option's letter
  kForceWithList,
  kForceWithoutTag,
  kNotUtf8,          // a: the field's name
  kLacksCharacter,   // a: the field's name, b: the character
  kLevelLetter,      // a: the field's name
  kFlagLetters,      // a: the field's name
  kRange,            // a: the field's name, n: the largest
  kTagEmpty,
  kTagTooLong,       // n: the capacity
  // The files, before anything changes.
  kConfigNotOpened,  // a: name, b: reason
  kInUse,            // a: name
  kNotAreaFile,      // a: name, n: the record, from 1
  kListNotOpened,    // a: name, b: reason
  kWritableFolder,   // a: name, b: who else can write, c: the folder,
                     // d: the user to run as, when there is one
  kRootLink,         // a: name, b: the link's user, c: the link
  kLinkOfOther,      // a: name, a link of user b
  kLinkOnWay,        // a: name, b: the link's user, c: the link on its way
  kNoDot,            // a: the configuration file's name
  kIndexNotOpened,   // a: name, b: reason
  kIndexFolder,      // a: name, b: folder, c: reason
  kSameFile,         // a, b: the first name and role; c, d: the second's
  kNotAreaList,      // a: name, n: the line
  kAreaListNotWritten,  // a: name, b: the list's noun, c: reason
  kNoRoom,           // a: name, b: reason
  kRoomFailed,       // a: name, b: reason
  kTooLarge,         // a: name, b: reason
  kWouldBeTooLarge,  // a: name, b: reason
  kErrorReading,     // a: name, b: reason
  kErrorWriting,     // a: name, b: reason
  // The run.
  kTagNotInConfig,   // a: tag, b: name
  kTagNotInList,     // a: tag, b: name
  kAreaListLeft,     // a: the list's noun, b: name
  kInterrupted,
  kOutputFailed,     // a: the system's reason
  kReportLost,       // a: the system's reason
  kOutOfMemory,
};

struct Problem {
  Msg msg = Msg::kNone;
  std::string a, b, c, d;
  long n = 0;
  explicit operator bool() const { return msg != Msg::kNone; }
};

inline Problem problem(Msg msg, std::string a = "", std::string b = "",
                       std::string c = "", std::string d = "") {
  return Problem{msg, std::move(a), std::move(b), std::move(c), std::move(d), 0};
}

// A problem whose message holds a number: a record, a line, a limit.
inline Problem problem_with_number(Msg msg, std::string a, long n) {
  Problem p = problem(msg, std::move(a));
  p.n = n;
  return p;
}
