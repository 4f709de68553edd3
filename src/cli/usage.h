// The usage screen, shown when the tool is run without arguments.
#pragma once

// The screen, the line asking for a key that follows it when the tool is
// run without arguments, and the examples shown after the key.
extern const char kUsage[];
extern const char kUsagePause[];
extern const char kUsageExamples[];
