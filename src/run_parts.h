// The pieces of a run that run.cc hands out: the two runs that change
// nothing, and the messages they share with a real run.
#pragma once

#include <string>

#include "areas/passes.h"
#include "base/settings.h"
#include "platform/env.h"

// Messages printed in more than one place.
constexpr char kErrorReading[] = "\nError reading %s: %s\n";
constexpr char kErrorWriting[] = "\nError writing %s: %s\n";
constexpr char kTagNotInConfig[] =
    "\nUnable to locate tag %s in config file %s\n";

// Prints a message with up to two texts in it.
void say(const char* format, const std::string& a = "",
         const std::string& b = "");

// Prints the message and returns false, for the checks that stop a run.
bool stop(const char* format, const std::string& a, const std::string& b = "");

// Reports how the update phase ended; true when it ended cleanly.
bool report_pass(const RunSettings& settings, const PassResult& result);

// -n: shows what a run would change, writes nothing.  Returns the status.
int run_preview(platform::Env& env, const RunSettings& settings);

// -l: lists the areas, changes nothing.  Returns the status.
int run_listing(platform::Env& env, const RunSettings& settings);
